#!/usr/bin/env bash
# Fails when the programs' own object code defines a function or data outside a namespace: all of
# it is in namespace qor (the standard library's instantiations in theirs), but main. What the
# compiler and the sanitizers make of their own (local labels, the personality's reference,
# static initialisers, the cold parts of main) is not code of the program's.
#
#   bash scripts/check_namespaces.sh LIBRARY_OR_OBJECT...
#   bash scripts/check_namespaces.sh --self-test
set -euo pipefail

# Prints each defined symbol of the files that lies outside a namespace. Read off the mangled
# names: a name in a namespace (or in a class in one) is nested (N), the standard library's may
# be abbreviated (St, Sa...); a function of the global namespace is not nested, and data there is
# not mangled at all. The operators new and delete belong to the global namespace.
OutsideNamespaces() {
  nm --defined-only "$@" | awk 'NF >= 3 { print $3 }' |
    grep -v -E '^_Z(T[VISTC]|GV|GR|TH|TW)?Z?L?(N|S[tsaiod])' |
    grep -v -E '^_Z(nw|na|dl|da)|^_ZZ4main|^main(\.cold)?$|^\.|^DW\.ref\.__gxx_personality_v0$' |
    grep -v -E '^_GLOBAL__sub_I_|^_sub_[ID]_|^__odr_asan|^_Z41__static_initialization_and_destruction_0ii' |
    c++filt || true
}

Check() {
  local outside
  outside=$(OutsideNamespaces "$@" | sort -u)
  if [ -n "$outside" ]; then
    printf 'outside any namespace:\n%s\n' "$outside" >&2
    return 1
  fi
}

if [ "${1:-}" = "--self-test" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  printf 'namespace qor { int Inside() { return 1; } }\nint main() { return qor::Inside(); }\n' >"$dir/in.cc"
  printf 'int Outside() { return 2; }\nint loose_data = 3;\n' >"$dir/out.cc"
  c++ -c -o "$dir/in.o" "$dir/in.cc"
  c++ -c -o "$dir/out.o" "$dir/out.cc"
  Check "$dir/in.o" || { echo "self-test: code in namespace qor was refused" >&2; exit 1; }
  found=$(OutsideNamespaces "$dir/out.o" | sort | tr '\n' ' ')
  [ "$found" = "Outside() loose_data " ] ||
    { echo "self-test: found \"$found\" outside, not Outside() and loose_data" >&2; exit 1; }
  echo "self-test passed"
  exit 0
fi
Check "$@"
