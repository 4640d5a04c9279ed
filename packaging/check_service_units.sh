#!/usr/bin/env bash
# Checks the systemd units of the form as a service: a copy of them whose ExecStart runs the given
# qorapp passes systemd-analyze verify without a word; the socket accepts each connection for a
# template service; the service runs as a user of its own, hardened, with the state directory it
# writes in; and nothing enables them. systemd-analyze security rates the service's exposure.
#   check_service_units.sh UNIT_DIRECTORY QORAPP
# UNIT_DIRECTORY holds qor-door.socket and qor-door@.service (or qor-door@.service.in, whose
# @QORAPP@ is the path of the program).
set -uo pipefail
units=${1:?usage: check_service_units.sh UNIT_DIRECTORY QORAPP}
qorapp=${2:?usage: check_service_units.sh UNIT_DIRECTORY QORAPP}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

socket=$units/qor-door.socket
service=$units/qor-door@.service
[ -f "$service" ] || service=$units/qor-door@.service.in
[ -f "$socket" ] || { echo "FAIL: no $socket"; exit 1; }
[ -f "$service" ] || { echo "FAIL: no qor-door@.service in $units"; exit 1; }

# The copy: the program where ExecStart names it, whichever path the package gave it.
cp "$socket" "$scratch/qor-door.socket"
sed -E "s|^ExecStart=[^ ]+|ExecStart=$qorapp|" "$service" >"$scratch/qor-door@.service"
grep -q "^ExecStart=$qorapp --socket 0 " "$scratch/qor-door@.service" ||
  fail "ExecStart does not run qorapp --socket 0: $(grep '^ExecStart=' "$service")"
verified=$(cd "$scratch" && systemd-analyze verify ./qor-door.socket ./qor-door@.service 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$verified" ] ||
  fail "systemd-analyze verify (status $status) says: $verified"

# The value of a setting of a section; the last one wins, as systemd reads it.
setting() { sed -n "/^\[$2\]/,/^\[/p" "$1" | sed -n "s/^$3=//p" | tail -n 1; }
[ "$(setting "$socket" Socket Accept)" = yes ] || fail "the socket does not have Accept=yes"
[ -n "$(setting "$socket" Socket ListenStream)" ] || fail "the socket listens on nothing"
[ "$(setting "$service" Service StandardInput)" = socket ] ||
  fail "the service does not take the connection as standard input"
for hardening in NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
  PrivateDevices=yes DynamicUser=yes RestrictAddressFamilies=none; do
  [ "$(setting "$service" Service "${hardening%%=*}")" = "${hardening#*=}" ] ||
    fail "the service lacks $hardening"
done
user=$(setting "$service" Service User)
[ -n "$user" ] && [ "$user" != root ] && [ "$user" != 0 ] || fail "the service runs as '$user'"
[ "$(setting "$service" Service CapabilityBoundingSet)" = "" ] &&
  grep -q '^CapabilityBoundingSet=$' "$service" || fail "the service keeps capabilities"
for limit in MemoryMax TasksMax RuntimeMaxSec; do
  [ -n "$(setting "$service" Service "$limit")" ] || fail "the service has no $limit"
done
[ -n "$(setting "$service" Service StateDirectory)" ] &&
  grep -q -- '--dir ${STATE_DIRECTORY}' "$service" ||
  fail "the form does not write in the service's state directory"
grep -q -- '--idle [0-9]' "$service" || fail "the service does not give the form an idle limit"
grep -q '^\[Install\]' "$service" && fail "the template service has an [Install] section"

# The exposure systemd-analyze gives the service, for the log; SAFE is what it must stay.
rating=$(cd "$scratch" && systemd-analyze security --offline=yes ./qor-door@.service 2>&1 | tail -n 1)
echo "$rating"
grep -q SAFE <<<"$rating" || fail "systemd-analyze security rates the service: $rating"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "service units: all checks passed"
