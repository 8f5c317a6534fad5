#!/usr/bin/env bash
# A client's run through the cutting relay in front of a fresh test front:
# the relay cuts the first session at the point given, so the client needs
# a second session to finish. Sourced by the tests that run a program so;
# they define fail() first.
#   relay_run FRONT RELAY DIR POINT CLIENT [ARGS...]
# runs CLIENT ARGS... LOCATION in DIR twice: once straight against the
# front (an earlier run of the day, whose order the front keeps), then
# through the relay cutting at POINT (its output in DIR/client.log). Then
# it stops both programs and checks that the relay cut there, that the
# second run had two sessions and that the front counted one order for
# each run. The client must end with status 0 both times.
#   relay_run_at_most_once FRONT RELAY DIR POINT LOST_LINE CLIENT [ARGS...]
# does the same for a client that may stop instead (see below).

# The location in a program's "NAME listening on LOCATION" line, waited for
# up to 10 s; fails without it.
listening_location() {
  local log=$1 name=$2 location
  for _ in $(seq 100); do
    location=$(sed -n "s/^$name listening on //p" "$log")
    if [ -n "$location" ]; then
      echo "$location"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The start of a check against a test front: scratch, a directory removed
# when the script ends, with the front stopped whether held or not; status
# 0; and fail(), which names NAME and the case_name at hand and sets
# status to 1.
begin_front_check() {
  check_name=$1
  scratch=$(mktemp -d)
  front_pid=""
  status=0
  case_name=""
  trap 'if [ -n "$front_pid" ]; then kill -CONT "$front_pid"; kill "$front_pid"; wait "$front_pid"; fi 2>/dev/null
    rm -rf "$scratch"' EXIT
  # shellcheck disable=SC2317  # called by the script that began the check
  fail() {
    echo "$check_name: $case_name: $*" >&2
    status=1
  }
}

# Perl for a script's runner of a child $pid, with POSIX's WIFSIGNALED,
# WTERMSIG and WEXITSTATUS imported: waits up to 15 s for it and prints how
# it ended, "signal N", "status N", or "still running" (it is killed then).
# shellcheck disable=SC2016,SC2034  # perl variables; used by the scripts that source this
perl_report_end='
    my $ended = eval {
      local $SIG{ALRM} = sub { die "late\n" };
      alarm 15;
      waitpid($pid, 0);
      alarm 0;
      1;
    };
    if ($ended) {
      print WIFSIGNALED($?) ? "signal " . WTERMSIG($?) : "status " . WEXITSTATUS($?), "\n";
    } else {
      print "still running\n";
      kill("KILL", $pid);
      waitpid($pid, 0);
    }
  '

# Starts the test front at PROGRAM for 60 s, its output in LOG, and sets
# front_pid to its process and front_location to where it listens; fails
# when it does not start.
start_test_front() {
  "$1" --seconds 60 >"$2" &
  front_pid=$!
  front_location=$(listening_location "$2" "test front") || {
    fail "the test front did not start"
    return 1
  }
}

# What the relay prints when it cuts the first session at a point.
relay_cut_line() {
  case $1 in
    before-login) echo 'relay cuts session 1 at the login, before the front has it' ;;
    after-login-response) echo 'relay cuts session 1 after the login response' ;;
    before-order) echo 'relay cuts session 1 at the order, before the front has it' ;;
    after-order) echo 'relay cuts session 1 after the order reached the front' ;;
    after-order-response) echo 'relay cuts session 1 after the order response' ;;
    after-order-notice) echo 'relay cuts session 1 after the order notice' ;;
    *) return 1 ;;
  esac
}

relay_front=""
relay_relay=""
relay_stop() {
  local pid
  for pid in $relay_relay $relay_front; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  relay_relay=""
  relay_front=""
}

# Runs the client as relay_run says and sets relay_status, relay_sessions
# and relay_orders to how it ended, its sessions through the relay and the
# orders the front counted for both runs; fails only when a program
# around it does.
relay_run_client() {
  local front_program=$1 relay_program=$2 dir=$3 point=$4 cut_line front_location location status=0
  shift 4
  cut_line=$(relay_cut_line "$point") || fail "no cut point $point"
  trap relay_stop EXIT
  local front_pid
  start_test_front "$front_program" "$dir/front.log"
  relay_front=$front_pid

  # The front now holds an order of the same user and reference from
  # another session: the run through the relay must tell its own apart.
  echo "earlier run against $front_location"
  (cd "$dir" && "$@" "$front_location") >"$dir/earlier.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$dir/earlier.log"; fail "$1 ended with status $status against the front"; }

  "$relay_program" --seconds 60 --cut "$point" "$front_location" >"$dir/relay.log" &
  relay_relay=$!
  location=$(listening_location "$dir/relay.log" relay) || fail "the relay did not start"

  echo "run against the relay at $location, in front of $front_location, cut $point"
  relay_status=0
  (cd "$dir" && "$@" "$location") >"$dir/client.log" 2>&1 || relay_status=$?
  cat "$dir/client.log"

  # The counts come when they end.
  kill -TERM "$relay_relay" "$relay_front"
  wait "$relay_relay" || fail "the relay ended with status $?"
  wait "$relay_front" || fail "the test front ended with status $?"
  relay_relay=""
  relay_front=""
  cat "$dir/relay.log" "$dir/front.log"
  grep -qxF "$cut_line" "$dir/relay.log" || fail "the relay did not cut the first session $point"
  relay_sessions=$(sed -n 's/^relay stops after \([0-9]*\) session(s)$/\1/p' "$dir/relay.log")
  relay_orders=$(sed -n 's/^test front stops after \([0-9]*\) order(s)$/\1/p' "$dir/front.log")
}

relay_run() {
  relay_run_client "$@"
  [ "$relay_status" -eq 0 ] || fail "$5 ended with status $relay_status across a session lost $4"
  [ "$relay_sessions" = 2 ] || fail "$5 had ${relay_sessions:-no} session(s) through the relay, not 2"
  [ "$relay_orders" = 2 ] || fail "the test front counted ${relay_orders:-no} order(s) for two runs"
}

# relay_run_at_most_once FRONT RELAY DIR POINT LOST_LINE CLIENT [ARGS...]:
# as relay_run, for a client that never sends its order again once it may
# have reached the front. Through the relay it either completes (status 0,
# its order counted) or says LOST_LINE and ends with status 1; either way
# the front counts at most one order for it.
relay_run_at_most_once() {
  local lost_line=$5
  set -- "${@:1:4}" "${@:6}"
  relay_run_client "$@"
  case ${relay_orders:-none} in
    1 | 2) ;;
    *) fail "the test front counted ${relay_orders:-no} order(s) for two runs, one of them at most once" ;;
  esac
  if [ "$relay_status" -eq 0 ]; then
    [ "$relay_orders" = 2 ] || fail "$5 ended with status 0 but the front has no order of its run"
  else
    [ "$relay_status" -eq 1 ] || fail "$5 ended with status $relay_status across a session lost $4"
    grep -qxF "$lost_line" "$3/client.log" || fail "$5 ended with status 1 without saying \"$lost_line\""
  fi
}
