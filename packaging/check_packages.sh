#!/usr/bin/env bash
# Makes the packages of a build with cpack, unpacks the .deb with dpkg-deb -x into a temporary
# root and checks it from there: every program runs and tells its version, every manual page is
# compressed and renders without a warning, each program has its page, the control fields carry
# the version and a description, the service's units pass their checks, and lintian finds no
# error. The .tar.gz holds the same files.
#   check_packages.sh BUILD_DIRECTORY VERSION
set -uo pipefail
build_dir=${1:?usage: check_packages.sh BUILD_DIRECTORY VERSION}
version=${2:?usage: check_packages.sh BUILD_DIRECTORY VERSION}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

(cd "$build_dir" && cpack -G "TGZ;DEB" -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
debs=("$scratch"/out/qor_"$version"_*.deb)
tarball=$scratch/out/qor-$version-Linux.tar.gz
[ -f "${debs[0]}" ] || { ls "$scratch/out"; echo "FAIL: no qor_${version}_ARCH.deb"; exit 1; }
[ -f "$tarball" ] || fail "no $(basename "$tarball")"
deb=${debs[0]}

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = qor ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is '$(dpkg-deb -f "$deb" Version)'"
description=$(dpkg-deb -f "$deb" Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "Description has no long part: '$description'"
grep -q qorapp <<<"$description" && grep -q qorrun <<<"$description" ||
  fail "Description does not name the programs: '$description'"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }

# Every program of the package runs from the unpacked root and tells the package's version.
programs=()
for path in "$root"/usr/bin/* "$root"/usr/games/*; do
  [ -e "$path" ] || continue
  programs+=("$(basename "$path")")
  got=$("$path" --version 2>&1)
  [ "$got" = "$(basename "$path") (qor) $version" ] || fail "$path --version printed '$got'"
done
for program in qorapp qorrun qorcmd; do
  [[ " ${programs[*]} " == *" $program "* ]] || fail "the package holds no program $program"
done

# Every page is compressed with gzip, renders through man -l without a warning, carries the
# version in its footer, and belongs to a program of the package, and each program has a page.
pages=()
for path in "$root"/usr/share/man/*/*; do
  [ -e "$path" ] || continue
  name=$(basename "$path")
  [[ $name == *.gz ]] && gzip -t "$path" 2>/dev/null || { fail "$name is not compressed"; continue; }
  page=${name%.gz}
  pages+=("${page%.*}")
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>"$scratch/warnings")
  [ -s "$scratch/warnings" ] && fail "man -l $name warns: $(cat "$scratch/warnings")"
  [ -n "$rendered" ] || fail "man -l $name shows nothing"
  tail -n 1 <<<"$rendered" | grep -q "qor $version" ||
    fail "the footer of $name does not hold the version: $(tail -n 1 <<<"$rendered")"
  [[ " ${programs[*]} " == *" ${page%.*} "* ]] || fail "$name belongs to no program of the package"
done
for program in "${programs[@]}"; do
  [[ " ${pages[*]} " == *" $program "* ]] || fail "$program has no manual page in the package"
done

# The documents a Debian package must carry.
for file in copyright changelog.gz; do
  [ -f "$root/usr/share/doc/qor/$file" ] || fail "no /usr/share/doc/qor/$file"
done

# The form as a service of its own: the systemd units, checked with the unpacked qorapp in their
# ExecStart, shipped without anything that enables them; the inetd line and the sshd block.
units=$root/usr/lib/systemd/system
"$(dirname "$0")/check_service_units.sh" "$units" "$root/usr/bin/qorapp" >"$scratch/units.log" ||
  fail "the service units: $(cat "$scratch/units.log")"
grep -q '^ExecStart=/usr/bin/qorapp ' "$units/qor-door@.service" ||
  fail "the service does not run /usr/bin/qorapp: $(grep '^ExecStart=' "$units/qor-door@.service")"
[ -z "$(find "$root" -path '*/systemd/system/*.wants*')" ] || fail "the package enables a unit"
dpkg-deb -e "$deb" "$scratch/control"
for script in preinst postinst prerm postrm; do
  [ -e "$scratch/control/$script" ] && fail "the package has a $script script"
done
for example in inetd.conf sshd_config; do
  [ -f "$root/usr/share/doc/qor/examples/$example" ] || fail "no /usr/share/doc/qor/examples/$example"
done

# The copyright file is Debian's machine-readable one: its format named first, every file under
# the Expat (MIT) licence of the QOR group, and that licence's text exactly the source's LICENSE
# after its copyright line (indented, empty lines as " ."). The .tar.gz carries the same file.
copyright=$root/usr/share/doc/qor/copyright
license_source=$(dirname "$0")/../LICENSE
if [ -f "$copyright" ]; then
  [ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file does not begin with its Format: $(head -n 1 "$copyright")"
  files_paragraph=$(awk -v RS= '/^Files: \*\n/' "$copyright")
  grep -qx 'Copyright: 2026 the QOR group' <<<"$files_paragraph" &&
    grep -qx 'License: Expat' <<<"$files_paragraph" ||
    fail "the copyright file has no paragraph of every file under Expat: $files_paragraph"
  license_text=$(awk -v RS= -F '\n' '$1 == "License: Expat" {
      for (i = 2; i <= NF; i++) { line = substr($i, 2); print (line == "." ? "" : line) } }' \
    "$copyright")
  expected_text=$(sed '1,/^Copyright /d' "$license_source" | sed '1{/^$/d}')
  [ -n "$license_text" ] && [ "$license_text" = "$expected_text" ] ||
    fail "the licence text of the copyright file is not LICENSE's: '$license_text'"
  [ "$(head -n 1 "$license_source")" = "MIT License" ] &&
    grep -qx 'Copyright (c) 2026 the QOR group' "$license_source" ||
    fail "LICENSE is not the MIT licence of the QOR group"
fi

# lintian: no error (informational tags and overridden ones are fine), nothing about the
# copyright file at any level.
lintian_output=$(lintian --fail-on error "$deb" 2>&1)
lintian_status=$?
errors=$(grep '^E:' <<<"$lintian_output")
[ "$lintian_status" -eq 0 ] && [ -z "$errors" ] ||
  fail "lintian (status $lintian_status) reports: $lintian_output"
copyright_tags=$(lintian -I -E --pedantic "$deb" 2>&1 | grep -i 'copyright')
[ -z "$copyright_tags" ] || fail "lintian on the copyright file: $copyright_tags"

# The .tar.gz: the same programs and pages, under qor-VERSION-Linux/ with bin/ and share/.
if [ -f "$tarball" ]; then
  listing=$(tar tzf "$tarball")
  for program in "${programs[@]}"; do
    grep -qx "qor-$version-Linux/bin/$program" <<<"$listing" || fail "the .tar.gz has no bin/$program"
  done
  for page in "${pages[@]}"; do
    grep -q "^qor-$version-Linux/share/man/man[1-8]/$page\.[1-8]\.gz$" <<<"$listing" ||
      fail "the .tar.gz has no page of $page"
  done
  tar xzf "$tarball" -C "$scratch" "qor-$version-Linux/share/doc/qor/copyright" 2>/dev/null &&
    cmp -s "$scratch/qor-$version-Linux/share/doc/qor/copyright" "$copyright" ||
    fail "the .tar.gz does not carry the package's copyright file"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "packages: all checks passed ($(basename "$deb"): ${programs[*]}; pages ${pages[*]})"
