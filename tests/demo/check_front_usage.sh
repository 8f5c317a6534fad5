#!/usr/bin/env bash
# The test front's command line: --help and -h print the usage on standard
# output and end with status 0; whatever it does not take is named on
# standard error before the usage, with status 2, at once, instead of a
# front that runs unasked. Neither listens; a valid command line does, on
# the port it names when it names one.
#   check_front_usage.sh FRONT
set -euo pipefail
front=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

fail() {
  echo "check_front_usage: \"$args\": $*" >&2
  status=1
}

# status | where the usage goes | the message that opens standard error | arguments
while IFS='|' read -r expected usage message args; do
  read -ra argv <<<"$args"
  timeout 10 "$front" "${argv[@]}" >"$scratch/out" 2>"$scratch/err" && code=0 || code=$?
  [ "$code" -eq "$expected" ] || fail "ended with status $code, not $expected"
  if [ "$usage" = none ]; then
    if grep -q '^usage: ' "$scratch/out" "$scratch/err"; then fail "printed the usage"; fi
    grep -Eq '^test front listening on tcp://127\.0\.0\.1:[0-9]+$' "$scratch/out" || fail "printed no listening line"
    continue
  fi
  if grep -q '^test front listening on' "$scratch/out" "$scratch/err"; then fail "listened"; fi
  grep -q '^usage: .*--seconds N' "$scratch/$usage" || fail "printed no usage on standard $usage"
  if [ "$usage" = out ]; then
    [ ! -s "$scratch/err" ] || fail "wrote to standard error: $(head -n 1 "$scratch/err")"
  else
    [ ! -s "$scratch/out" ] || fail "wrote to standard output: $(head -n 1 "$scratch/out")"
    first=$(head -n 1 "$scratch/err")
    [ "$first" = "qbnc_test_front: $message" ] || fail "opened standard error with \"$first\", not \"qbnc_test_front: $message\""
  fi
done <<'CASES'
0|out||--help
0|out||-h
0|out||--seconds 5 --help
2|err|unknown option --bogus|--bogus
2|err|unknown option --bogus|--seconds 5 --bogus
2|err|unexpected argument extra|--auth-code x extra
2|err|option --seconds needs a value|--seconds
2|err|option --auth-code needs a value|--auth-code
2|err|option --trading-day needs a value|--trading-day
2|err|--seconds abc: not a whole number of seconds from 1 to 31536000|--seconds abc
2|err|--seconds 0: not a whole number of seconds from 1 to 31536000|--seconds 0
2|err|--seconds 1.5: not a whole number of seconds from 1 to 31536000|--seconds 1.5
2|err|--trading-day 2027: not a date YYYYMMDD from 1980 to 2099|--trading-day 2027
2|err|--trading-day 20270230: not a date YYYYMMDD from 1980 to 2099|--trading-day 20270230
2|err|--trading-day 20271301: not a date YYYYMMDD from 1980 to 2099|--trading-day 20271301
2|err|--trading-day 2027010x: not a date YYYYMMDD from 1980 to 2099|--trading-day 2027010x
2|err|--trading-day 202701040: not a date YYYYMMDD from 1980 to 2099|--trading-day 202701040
2|err|option --port needs a value|--port
2|err|--port abc: not a port from 0 to 65535|--port abc
2|err|--port 65536: not a port from 0 to 65535|--port 65536
2|err|--port -1: not a port from 0 to 65535|--port -1
0|none||--port 0 --seconds 1
0|none||--trading-day 20270104 --seconds 1
0|none||--trading-day 20280229 --auth-code ABC --seconds 1
CASES

# --port N listens on N; a port that is taken is named and refused.
args="--port (taken, then free)"
"$front" --seconds 20 >"$scratch/first" 2>&1 &
first=$!
# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
location=$(listening_location "$scratch/first" "test front") || location=""
port=${location##*:}
if [ -z "$location" ]; then
  fail "the first front did not start"
else
  timeout 10 "$front" --port "$port" --seconds 1 >"$scratch/out" 2>"$scratch/err" && code=0 || code=$?
  [ "$code" -eq 2 ] || fail "a taken port: status $code, not 2"
  if grep -q '^test front listening on' "$scratch/out"; then fail "listened on a taken port"; fi
  grep -q "^qbnc_test_front: --port $port: cannot listen on 127.0.0.1:$port: " "$scratch/err" ||
    fail "a taken port: \"$(head -n 1 "$scratch/err")\""
  kill "$first"
  wait "$first" || true
  timeout 10 "$front" --port "$port" --seconds 1 >"$scratch/out" 2>"$scratch/err" && code=0 || code=$?
  [ "$code" -eq 0 ] || fail "a free port: status $code"
  grep -qx "test front listening on tcp://127.0.0.1:$port" "$scratch/out" || fail "did not listen on port $port"
fi
exit "$status"
