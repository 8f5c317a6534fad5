#!/usr/bin/env bash
# The sample client through a relay that cuts its first session at the
# point given (see cutting_relay.cpp): the library reconnects, the client
# logs in and queries again, and must still place its order once, then
# subscribe and get its market data in the second session.
#   check_demo_lost_session.sh FRONT CLIENT RELAY POINT
set -euo pipefail
front_program=$1
client=$2
relay_program=$3
point=$4
work=$(mktemp -d)

fail() {
  echo "check_demo_lost_session: $*" >&2
  exit 1
}

# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
relay_run "$front_program" "$relay_program" "$work" "$point" "$client"
output=$(cat "$work/client.log")
rm -rf "$work"
grep -qx 'released; done' <<<"$output" || fail "the sample client did not finish its session"
[ "$(grep -c '^OnRtnDepthMarketData ' <<<"$output")" -eq 3 ] || fail "not exactly three depth records"
