#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the programs and the manual pages are
# where a user looks for them, and that the installed programs are the real ones.
#   check_install.sh BUILD_DIRECTORY
set -uo pipefail
build_dir=${1:?usage: check_install.sh BUILD_DIRECTORY}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build_dir" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; fail "cmake --install failed"; }

for program in qorapp qorrun qorcmd qorread; do
  [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ] ||
    fail "$program is not installed as $prefix/bin/$program"
done
for page in qorapp qorrun qorcmd qorread; do
  [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "$page.1.gz is not in $prefix/share/man/man1"
  found=$(MANPATH="$prefix/share/man" man -w "$page" 2>/dev/null)
  [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] ||
    fail "man -w $page with MANPATH=$prefix/share/man gives '$found'"
  # Each page is its own: man shows it under its own title.
  shown=$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2>&1)
  grep -q "^${page^^}(1)" <<<"$shown" || fail "man $page does not show ${page^^}(1): $shown"
done

# The installed interpreter does its work: a rename in a directory of its own.
work=$prefix/work
mkdir "$work" && echo data >"$work/qorply.dat"
(cd "$work" && "$prefix/bin/qorcmd" /C REN QORPLY.DAT qorply.exe >/dev/null) ||
  fail "the installed qorcmd refused a rename"
[ -f "$work/qorply.exe" ] && [ ! -e "$work/qorply.dat" ] ||
  fail "the installed qorcmd did not rename qorply.dat to qorply.exe"

# The installed form, without a terminal, ends with the report for ENXIO.
report=$(cd "$work" && setsid --wait "$prefix/bin/qorapp" </dev/null 2>/dev/null)
status=$?
[ "$status" -eq 152 ] || fail "the installed qorapp without a terminal ended with $status, not 152"
[ "$report" = $'Runtime error 152 at 0001:0010.\r' ] ||
  fail "the installed qorapp without a terminal reported '$report'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install: all checks passed"
