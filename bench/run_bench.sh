#!/usr/bin/env bash
# The benchmark, as one command: installs the peers and tools it needs, builds the project in
# build/bench (Release) and the C floors, runs the rounds and prints the table.
#   bench/run_bench.sh            the full run (a few minutes)
#   bench/run_bench.sh --quick    fewer rounds, for a first look
# Further options go to the driver (--rounds N, --only form|echo|launcher|reader|crowd|names|door,
# --seed N, --compare PATH; names, part of crowd: callers of one alias prefix making their files).
# The table is also written to bench/results/latest.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

# musl-tools: where musl is installed, the launcher's build links its interpreter against it,
# and the floors are built against it too. strace counts the system calls of an echoed key.
packages=(bash dialog whiptail valgrind strace cmake g++ gcc libc6-dev binutils musl-tools)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 8 >/dev/null
cmake -S bench -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" -j 8 >/dev/null

mkdir -p bench/results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/qorbench" --qorapp "$build/form/qorapp" \
  --qorrun "$build/launcher/qorrun" --qorcmd "$build/launcher/qorcmd" \
  --qorread "$build/reader/qorread" \
  --tools "$build/tools" --work "$work" --out bench/results/latest.txt "$@"
