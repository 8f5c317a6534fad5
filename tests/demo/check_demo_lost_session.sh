#!/usr/bin/env bash
# The sample client through a relay that cuts its first session right
# after the order notice: the library reconnects, the client logs in and
# queries again, and must still send one order only, then subscribe and
# get its market data in the second session.
#   check_demo_lost_session.sh FRONT CLIENT RELAY
set -euo pipefail
front_program=$1
client=$2
relay_program=$3
work=$(mktemp -d)
front=""
relay=""
cleanup() {
  local pid
  for pid in $relay $front; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check_demo_lost_session: $*" >&2
  exit 1
}

# The location in a program's "NAME listening on LOCATION" line, waited
# for up to 10 s.
listening_location() {
  local location
  for _ in $(seq 100); do
    location=$(sed -n "s/^$2 listening on //p" "$1")
    if [ -n "$location" ]; then
      echo "$location"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

"$front_program" --seconds 60 >"$work/front.log" &
front=$!
front_location=$(listening_location "$work/front.log" "test front") || fail "the test front did not start"
"$relay_program" --seconds 60 "$front_location" >"$work/relay.log" &
relay=$!
location=$(listening_location "$work/relay.log" relay) || fail "the relay did not start"

status=0
output=$("$client" "$location" 2>&1) || status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || fail "the sample client ended with status $status"
grep -qx 'released; done' <<<"$output" || fail "the sample client did not finish its session"
[ "$(grep -c '^OnRtnDepthMarketData ' <<<"$output")" -eq 3 ] || fail "not exactly three depth records"

# The counts come when they end.
kill -TERM "$relay" "$front"
wait "$relay" || fail "the relay ended with status $?"
wait "$front" || fail "the test front ended with status $?"
relay=""
front=""
cat "$work/relay.log" "$work/front.log"
grep -qx 'relay cuts session 1 after the order notice' "$work/relay.log" || fail "the relay did not cut the first session"
orders=$(sed -n 's/^test front stops after \([0-9]*\) order(s)$/\1/p' "$work/front.log")
[ "$orders" = 1 ] || fail "the test front counted ${orders:-no} order(s) for one session"
