#!/usr/bin/env bash
# Checks the manual pages: groff and man render them without a single warning, every page has
# its sections, and the qorapp page lists every error number with the errno values that give it
# and every failure location, as form/failure.{h,cc} define them.
#   check_manual_pages.sh SOURCE_DIRECTORY
set -uo pipefail
source_dir=${1:?usage: check_manual_pages.sh SOURCE_DIRECTORY}
man_dir=$source_dir/man
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in qorapp.1 qorrun.1; do
  path=$man_dir/$page
  for device in ps utf8; do
    warnings=$(groff -man -ww -z -T"$device" "$path" 2>&1) || fail "$page: groff -T$device failed"
    [ -z "$warnings" ] || fail "$page: groff -ww -z -T$device warns: $warnings"
  done
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>"$scratch/stderr")
  warnings=$(cat "$scratch/stderr")
  [ -z "$warnings" ] || fail "$page: man -l warns: $warnings"
  sections=(NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES)
  [ "$page" = qorapp.1 ] && sections+=(KEYS)
  for section in "${sections[@]}"; do
    grep -qx "$section" <<<"$rendered" || fail "$page: no section $section"
  done
done

# The roff line that follows ".B NUMBER" in the qorapp page: the cause of that error number.
cause_of() { awk -v number="$1" 'found { print; exit } $0 == ".B " number { found = 1 }' \
  "$man_dir/qorapp.1"; }

# Every "case ERRNO:" group of DosErrorNumber and the number its "return N;" gives.
errnos=()
while read -r line; do
  if [[ $line =~ ^case\ ([A-Z0-9]+): ]]; then
    errnos+=("${BASH_REMATCH[1]}")
  elif [[ $line =~ ^return\ ([0-9]+)\; ]]; then
    number=${BASH_REMATCH[1]}
    cause=$(cause_of "$number")
    [ -n "$cause" ] || fail "qorapp.1: error number $number is not listed"
    for name in "${errnos[@]}"; do
      grep -qw "$name" <<<"$cause" || fail "qorapp.1: $name is not given for error $number"
    done
    errnos=()
  elif [[ $line =~ ^return\ .*\?\ ([0-9]+)\ :\ ([0-9]+)\; ]]; then
    # EIO: one number for a read, another for a write.
    for number in "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"; do
      for name in "${errnos[@]}"; do
        grep -qw "$name" <<<"$(cause_of "$number")" ||
          fail "qorapp.1: $name is not given for error $number"
      done
    done
    errnos=()
  fi
done < <(sed -n '/^int DosErrorNumber/,/^}/p' "$source_dir/form/failure.cc" | sed 's/^ *//')

# Every failure location, as the report prints it.
locations=$(sed -n 's/.*Location kAt[A-Za-z]*{0x\([0-9A-Fa-f]*\), 0x\([0-9A-Fa-f]*\)};.*/\1:\2/p' \
  "$source_dir/form/failure.h" | tr a-f A-F)
[ -n "$locations" ] || fail "no locations found in form/failure.h"
for location in $locations; do
  grep -qx "\.B $location" "$man_dir/qorapp.1" || fail "qorapp.1: location $location is not listed"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "manual pages: all checks passed"
