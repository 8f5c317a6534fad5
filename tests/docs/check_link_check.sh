#!/usr/bin/env bash
# The link check itself: over a small tree of good and broken links, it
# must name exactly the broken ones and fail.
#   check_link_check.sh CHECK_LINKS FIXTURE
set -uo pipefail
check=$1
fixture=$2
output=$(perl "$check" "$fixture")
status=$?
if ! diff <(cat "$fixture/expected.txt") <(printf '%s\n' "$output"); then
  echo "check_link_check: the check did not name exactly the broken links above" >&2
  exit 1
fi
[ "$status" -eq 1 ] || { echo "check_link_check: the check ended with status $status, not 1" >&2; exit 1; }
