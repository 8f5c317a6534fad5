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

fail() {
  echo "check_demo_lost_session: $*" >&2
  exit 1
}

# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
relay_run "$front_program" "$relay_program" "$work" "$client"
output=$(cat "$work/client.log")
rm -rf "$work"
grep -qx 'released; done' <<<"$output" || fail "the sample client did not finish its session"
[ "$(grep -c '^OnRtnDepthMarketData ' <<<"$output")" -eq 3 ] || fail "not exactly three depth records"
