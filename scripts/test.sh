#!/usr/bin/env bash
# Installs what the tests need (Debian packages, as root), builds everything and runs every test:
# first the plain build, then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets on fixed inputs. Warnings are errors in every
# build it makes. The same commit always gives the same result: the long random fuzz runs are
# scripts/fuzz.sh's own.
set -euo pipefail
cd "$(dirname "$0")/.."

# libpng-dev, zlib1g-dev and console-data (its code page 437 font default8x16) for qor_pictures;
# groff-base and man-db for the manual pages' check.
# clang and libclang-rt-dev (libFuzzer's runtime, of clang's own version) for the fuzz targets.
# strace, e2fsprogs (chattr), util-linux (setpriv, unshare) and mount for the file-system faults;
# util-linux also for setarch, which keeps the fixed fuzz run free of address randomisation.
# inetutils-telnet and openssh-server/-client: the real callers and hosts of the door tests;
# systemd (systemd-analyze, systemd-socket-activate) and inetutils-inetd for the form as a
# service of its own: its units' check and the hosts that start it per connection.
# musl-tools, so that qorrun and qorcmd are tested as they are shipped: linked against musl.
# nlohmann-json3-dev for qorread's JSON; mandoc for the manual pages' lint; dpkg-dev, file and lintian for the packages and their check.
# dosbox, which runs a DOS QORPLY: the launcher's test runs a tiny DOS program in it, headless.
# tmux, a second terminal emulator that answers position requests: a door's caller runs telnet in it.
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev
  libpng-dev zlib1g-dev console-data groff-base man-db clang libclang-rt-dev
  strace e2fsprogs util-linux mount musl-tools inetutils-telnet openssh-server openssh-client
  systemd inetutils-inetd
  mandoc dpkg-dev file lintian nlohmann-json3-dev dosbox tmux)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DQOR_TESTS=ON -DQOR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build"
build_and_test build/test
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build_and_test build/sanitize -DQOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
echo "== fuzzing: the seed corpora, then fixed inputs from a fixed seed"
QOR_WERROR=ON bash scripts/fuzz.sh --fixed
