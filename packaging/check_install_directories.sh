#!/usr/bin/env bash
# Builds the programs in a fresh build directory configured with other install directories
# (programs in games/, pages in man/), installs them, once into a prefix and once under DESTDIR,
# and checks that the files land exactly there and that the uninstall target removes exactly
# them: a file that was there before stays, and a cpack run in between changes nothing.
#   check_install_directories.sh SOURCE_DIRECTORY
set -uo pipefail
source_dir=${1:?usage: check_install_directories.sh SOURCE_DIRECTORY}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The files under a directory, relative to it, sorted, one a line.
files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

expected=$'games/qorapp\ngames/qorcmd\ngames/qorread\ngames/qorrun\nman/man1/qorapp.1.gz\nman/man1/qorcmd.1.gz\nman/man1/qorread.1.gz\nman/man1/qorrun.1.gz'
expected+=$'\nshare/doc/qor/changelog.gz\nshare/doc/qor/copyright'

cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_MANDIR=man \
  -DCMAKE_INSTALL_PREFIX=/usr >"$scratch/configure.log" 2>&1 &&
  cmake --build "$build" -j 4 >"$scratch/build.log" 2>&1 ||
  { tail -n 30 "$scratch"/*.log; echo "FAIL: the build failed"; exit 1; }

# 1. Into a prefix, beside a file of someone else's.
prefix=$scratch/prefix
mkdir -p "$prefix/games" && echo other >"$prefix/games/other-game"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
got=$(files_under "$prefix")
[ "$got" = "$(LC_ALL=C sort <<<"$expected"$'\ngames/other-game')" ] || fail "installed into the prefix: $got"
for program in qorapp qorrun qorcmd qorread; do
  [ -x "$prefix/games/$program" ] || fail "$prefix/games/$program is not executable"
  version=$("$prefix/games/$program" --version) || fail "$program --version failed"
  [[ $version == "$program (qor) "* ]] || fail "$program --version printed '$version'"
done
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log"; fail "the uninstall target failed"; }
got=$(files_under "$prefix")
[ "$got" = "games/other-game" ] || fail "left after uninstall from the prefix: $got"
# Once more: the record went with the files, so there is nothing to uninstall, and it says so.
if cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1; then
  fail "a second uninstall succeeded"
fi
grep -q "Nothing to uninstall" "$scratch/uninstall.log" ||
  { cat "$scratch/uninstall.log"; fail "a second uninstall did not say there is nothing to do"; }

# 2. Under DESTDIR, as a package build does; the uninstall is given the same DESTDIR.
root=$scratch/root
DESTDIR=$root cmake --install "$build" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install with DESTDIR failed"; }
got=$(files_under "$root/usr")
[ "$got" = "$expected" ] || fail "installed under DESTDIR/usr: $got"
DESTDIR=$root cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log"; fail "the uninstall target with DESTDIR failed"; }
got=$(files_under "$root")
[ -z "$got" ] || fail "left after uninstall under DESTDIR: $got"

# A package made in between (cpack installs into a staging directory of its own) does not
# change what the uninstall removes: the install into the prefix.
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install --prefix failed"; }
(cd "$build" && cpack -G TGZ -B "$scratch/packages") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log"; fail "the uninstall target after a cpack failed"; }
got=$(files_under "$prefix")
[ "$got" = "games/other-game" ] || fail "left after install, cpack and uninstall: $got"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install directories and uninstall: all checks passed"
