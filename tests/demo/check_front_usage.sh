#!/usr/bin/env bash
# The test front refuses what it does not take: the usage on standard
# error and status 2, at once, instead of a front that runs unasked.
#   check_front_usage.sh FRONT
set -euo pipefail
front=$1
status=0
for args in "--help" "-h" "--bogus" "--seconds" "--seconds abc" "--seconds 0" "--auth-code x extra"; do
  # shellcheck disable=SC2086
  errors=$(timeout 10 "$front" $args 2>&1 >/dev/null) && code=0 || code=$?
  if [ "$code" -ne 2 ]; then
    echo "check_front_usage: \"$args\" ended with status $code, not 2" >&2
    status=1
  elif ! grep -q '^usage: .*--seconds N' <<<"$errors"; then
    echo "check_front_usage: \"$args\" printed no usage" >&2
    status=1
  fi
done
exit "$status"
