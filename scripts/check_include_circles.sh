#!/usr/bin/env bash
# Fails when production modules include each other in a circle. A module is a header and its
# implementation of the same name (form/console.h and form/console.cc); test code (*_test.cc,
# fakes, test support) is left out. The circles found are printed by tsort.
#
#   bash scripts/check_include_circles.sh [root]   checks form/ and launcher/ under root
#   bash scripts/check_include_circles.sh --self-test
set -euo pipefail

# Prints "includer included" for each include of one production module by another.
IncludeEdges() {
  local root=$1 file module included
  while IFS= read -r file; do
    module=${file%.*}
    while IFS= read -r included; do
      included=${included%.*}
      [ "$included" = "$module" ] && continue
      case $included in form/* | launcher/*) ;; *) continue ;; esac
      printf '%s %s\n' "$module" "$included"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$file")
  done < <(cd "$root" && find form launcher -type f \( -name '*.cc' -o -name '*.h' \) \
             ! -name '*_test.cc' ! -name '*_test_support.*' ! -name 'fake_*' 2>/dev/null | sort)
}

# 0 when the modules under root include no circle.
Check() {
  local root=$1 edges
  edges=$(IncludeEdges "$root")
  if ! tsort >/dev/null <<<"$edges"; then
    echo "include circle among the modules above (each line of a loop includes the next)" >&2
    return 1
  fi
}

SelfTest() {
  local tree
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree/form" "$tree/launcher"
  # a -> b -> c, and c's implementation back to a: a circle only through a .cc file.
  printf '#include "form/a.h"\n#include "form/b.h"\n' >"$tree/form/a.cc"
  printf '#pragma once\n' >"$tree/form/a.h"
  printf '#include "form/c.h"\n' >"$tree/form/b.h"
  printf '#pragma once\n#include <string>\n' >"$tree/form/c.h"
  printf '#include "form/c.h"\n#include "launcher/d.h"\n' >"$tree/form/c.cc"
  printf '#include "form/a.h"\n' >"$tree/form/a_test.cc"  # tests may include anything
  printf '#pragma once\n' >"$tree/launcher/d.h"
  Check "$tree" 2>/dev/null || { echo "self-test: a tree without a circle was refused" >&2; return 1; }
  printf '#include "form/a.h"\n' >"$tree/launcher/d.h"
  if Check "$tree" 2>/dev/null; then
    echo "self-test: the circle a -> b -> c -> d -> a was not found" >&2
    return 1
  fi
  echo "self-test: passed"
}

if [ "${1:-}" = "--self-test" ]; then
  SelfTest
else
  Check "${1:-$(dirname "$0")/..}"
fi
