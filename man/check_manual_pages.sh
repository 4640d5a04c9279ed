#!/usr/bin/env bash
# Checks the manual pages as the build configured them: groff, man and mandoc render them without
# a single warning, each names itself for whatis, carries an ISO date and the version in its
# footer, has its sections in the order of man-pages(7), and the qorapp page explains the form's
# terms and lists every error number with the errno values that give it and every failure
# location, as form/failure.{h,cc} define them.
#   check_manual_pages.sh SOURCE_DIRECTORY CONFIGURED_PAGES_DIRECTORY VERSION
set -uo pipefail
source_dir=${1:?usage: check_manual_pages.sh SOURCE_DIRECTORY CONFIGURED_PAGES_DIRECTORY VERSION}
pages_dir=${2:?usage: check_manual_pages.sh SOURCE_DIRECTORY CONFIGURED_PAGES_DIRECTORY VERSION}
version=${3:?usage: check_manual_pages.sh SOURCE_DIRECTORY CONFIGURED_PAGES_DIRECTORY VERSION}
man_dir=$source_dir/man
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The standard sections in the order of man-pages(7); others (KEYS, GLOSSARY) may stand anywhere.
standard_order=(NAME LIBRARY SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS "EXIT STATUS"
  "RETURN VALUE" ERRORS ENVIRONMENT FILES ATTRIBUTES VERSIONS STANDARDS HISTORY NOTES CAVEATS
  BUGS EXAMPLES AUTHORS "REPORTING BUGS" COPYRIGHT "SEE ALSO")
rank_of() {
  local index
  for index in "${!standard_order[@]}"; do
    [ "${standard_order[$index]}" = "$1" ] && { echo "$index"; return; }
  done
  echo -1
}

# Every page of the sources is configured by the build (and so installed).
for source in "$man_dir"/*.[1-8]; do
  [ -f "$pages_dir/$(basename "$source")" ] ||
    fail "$(basename "$source") is not among the configured pages in $pages_dir"
done

for path in "$pages_dir"/*.[1-8]; do
  page=$(basename "$path")
  name=${page%.*}
  for device in ps utf8; do
    warnings=$(groff -man -ww -z -T"$device" "$path" 2>&1) || fail "$page: groff -T$device failed"
    [ -z "$warnings" ] || fail "$page: groff -ww -z -T$device warns: $warnings"
  done
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$path" 2>"$scratch/stderr")
  warnings=$(cat "$scratch/stderr")
  [ -z "$warnings" ] || fail "$page: man -l warns: $warnings"
  lint=$(mandoc -Tlint -W all "$path" 2>&1)
  [ -z "$lint" ] || fail "$page: mandoc -Tlint: $lint"

  # The title line: the name, an ISO date, the version in the footer; nothing left unconfigured.
  title=$(grep -m1 '^\.TH ' "$path")
  [[ $title =~ ^\.TH\ ([A-Z]+)\ ([1-8])\ ([0-9]{4}-[0-9]{2}-[0-9]{2})\ \"qor\ ([^\"]*)\" ]] ||
    { fail "$page: title line '$title' has no ISO date and \"qor VERSION\""; continue; }
  [ "${BASH_REMATCH[1]}" = "${name^^}" ] || fail "$page: titled ${BASH_REMATCH[1]}"
  [ "${BASH_REMATCH[4]}" = "$version" ] || fail "$page: footer version ${BASH_REMATCH[4]}, not $version"
  ! grep -q '@[A-Z_]*@' "$path" || fail "$page: a placeholder is left: $(grep '@[A-Z_]*@' "$path")"
  tail -n 1 <<<"$rendered" | grep -q "qor $version .* ${BASH_REMATCH[3]} " ||
    fail "$page: footer reads '$(tail -n 1 <<<"$rendered")'"

  # whatis finds the page under its own name.
  whatis_line=$(lexgrog "$path" 2>&1)
  [[ $whatis_line == *": \"$name - "* ]] || fail "$page: lexgrog gives '$whatis_line'"

  # Its sections: the required ones there, the standard ones in man-pages(7) order.
  sections=()
  while IFS= read -r line; do sections+=("$line"); done < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$path")
  required=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
  case $name in
    qorapp) required+=(KEYS ENVIRONMENT FILES GLOSSARY) ;;
    qorrun) required+=(ENVIRONMENT FILES) ;;
  esac
  for section in "${required[@]}"; do
    printf '%s\n' "${sections[@]}" | grep -qx "$section" || fail "$page: no section $section"
    grep -qx "$section" <<<"$rendered" || fail "$page: section $section is not shown"
  done
  last=-1
  last_name=""
  for section in "${sections[@]}"; do
    rank=$(rank_of "$section")
    [ "$rank" -lt 0 ] && continue
    [ "$rank" -gt "$last" ] || fail "$page: $section stands after $last_name"
    last=$rank
    last_name=$section
  done
done

# The glossary of qorapp(1) explains the words of the questions.
glossary=$(sed -n '/^\.SH GLOSSARY/,/^\.SH /p' "$pages_dir/qorapp.1")
for term in BBS Node VMB NET Mailer NUP Distro HQ Megz Courier "Loaders / Coder" ANSi \
  "VGA/GiF" "Pbx/Vmb"; do
  grep -E '^\.BR? ' <<<"$glossary" | grep -qF "$term" ||
    fail "qorapp.1: the glossary does not explain $term"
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
