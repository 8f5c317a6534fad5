#!/usr/bin/env bash
# The sample client's command line: --help and -h print the usage on
# standard output and end with status 0; an option it does not take, a
# location of no front scheme, a missing location or an argument too many
# is named on standard error, by the program's name and before the usage,
# with status 2, at once: no session, and no scratch directory in $TMPDIR.
#   check_sample_usage.sh CLIENT
set -euo pipefail
client=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
case_name=""

fail() {
  echo "check_sample_usage: $case_name: $*" >&2
  status=1
}

# A fresh, empty directory for one run's TMPDIR.
fresh_tmpdir() {
  local dir
  dir=$(mktemp -d "$scratch/tmp.XXXXXX")
  echo "$dir"
}

expect_empty() {
  local left
  left=$(ls -A "$1")
  [ -z "$left" ] || fail "left $left in TMPDIR"
}

usage_line="usage: qbnc_sample_client [--trader] LOCATION [AUTH_CODE]"

# status | where the usage goes | the message that opens standard error | arguments
while IFS='|' read -r expected usage message args; do
  case_name="\"$args\""
  read -ra argv <<<"$args"
  tmp=$(fresh_tmpdir)
  TMPDIR=$tmp timeout 10 "$client" "${argv[@]}" >"$scratch/out" 2>"$scratch/err" && code=0 || code=$?
  [ "$code" -eq "$expected" ] || fail "ended with status $code, not $expected"
  expect_empty "$tmp"
  if grep -q '^released;' "$scratch/out"; then fail "ran a session"; fi
  [ "$(grep -cxF "$usage_line" "$scratch/$usage")" -eq 1 ] || fail "printed no usage on standard $usage"
  if [ "$usage" = out ]; then
    [ ! -s "$scratch/err" ] || fail "wrote to standard error: $(head -n 1 "$scratch/err")"
    [ "$(head -n 1 "$scratch/out")" = "$usage_line" ] || fail "the usage does not open standard output"
  else
    [ ! -s "$scratch/out" ] || fail "wrote to standard output: $(head -n 1 "$scratch/out")"
    first=$(head -n 1 "$scratch/err")
    [ "$first" = "qbnc_sample_client: $message" ] ||
      fail "opened standard error with \"$first\", not \"qbnc_sample_client: $message\""
  fi
done <<'CASES'
0|out||--help
0|out||-h
0|out||--trader --help
0|out||tcp://127.0.0.1:1 -h
2|err|no front LOCATION given|
2|err|no front LOCATION given|--trader
2|err|no front LOCATION given|--trader --trader
2|err|unknown option --bogus|--bogus tcp://127.0.0.1:1
2|err|unknown option -x|tcp://127.0.0.1:1 -x
2|err|unknown option --bogus|--bogus --help
2|err|not a front location: "127.0.0.1:5000"|127.0.0.1:5000
2|err|not a front location: "tcp:/127.0.0.1:5000"|tcp:/127.0.0.1:5000
2|err|not a front location: "tcp://"|tcp://
2|err|not a front location: "udp://127.0.0.1:5000"|udp://127.0.0.1:5000
2|err|unexpected argument extra|tcp://127.0.0.1:1 CODE extra
CASES

exit "$status"
