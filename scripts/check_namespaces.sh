#!/usr/bin/env bash
# Fails when the programs' own object code defines a function or data outside a namespace: all of
# it is in namespace qor (the standard library's instantiations in std), but main. What the
# compiler makes of its own (local labels, the personality's reference, static initialisers and
# the cold parts of main) is not code of the program's.
#
#   bash scripts/check_namespaces.sh LIBRARY_OR_OBJECT...
#   bash scripts/check_namespaces.sh --self-test
set -euo pipefail

# Prints each defined symbol of the files that lies outside a namespace.
OutsideNamespaces() {
  nm -C --defined-only "$@" | awk 'NF >= 3 { $1 = ""; $2 = ""; print substr($0, 3) }' |
    grep -v -E '^(qor|std|__gnu_cxx)::' |
    grep -v -E '^(vtable|typeinfo|typeinfo name|guard variable|VTT|construction vtable) for (qor|std)::' |
    grep -v -E '^main(\.cold)?$|^\.L|^DW\.ref\.__gxx_personality_v0$|^_GLOBAL__sub_I_' || true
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
