#!/usr/bin/env bash
# The sample client's scratch directory: it is made in $TMPDIR and, however
# a run ends (done, failed, stopped by SIGINT, SIGTERM or SIGHUP), gone
# afterwards. A stopped run says so and ends by its signal; a signal ignored
# when it starts (SIGHUP under nohup) stays ignored.
#   check_sample_cleanup.sh FRONT CLIENT
set -euo pipefail
front=$1
client=$2
scratch=$(mktemp -d)
front_pid=""
# A front still running when a check ends the script early.
trap 'if [ -n "$front_pid" ]; then kill "$front_pid"; wait "$front_pid"; fi 2>/dev/null; rm -rf "$scratch"' EXIT
status=0
case_name=""

fail() {
  echo "check_sample_cleanup: $case_name: $*" >&2
  status=1
}

# A fresh, empty directory for one run's TMPDIR.
fresh_tmpdir() {
  mktemp -d "$scratch/tmp.XXXXXX"
}

# The run whose output is $scratch/out made its directory in TMPDIR, and
# nothing of it is left there.
expect_removed() {
  local tmp=$1 named left
  named=$(sed -n 's|^counting files in \(.*\)/$|\1|p' "$scratch/out")
  case $named in
    "$tmp"/qbnc-sample-??????) ;;
    *) fail "named \"$named\" as its directory, not one in $tmp" ;;
  esac
  left=$(ls -A "$tmp")
  [ -z "$left" ] || fail "left $left in TMPDIR"
}

expect_last_line() {
  local last
  last=$(tail -n 1 "$scratch/out")
  [ "$last" = "$1" ] || fail "ended with \"$last\", not \"$1\""
}

# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
case_name="starting"
start_test_front "$front" "$scratch/front.log" || exit 1
location=$front_location

# Runs that end by themselves: done, or failed when the front refuses the
# authentication code.
# status | last line | arguments before the location | after it
while IFS='|' read -r expected last before after; do
  case_name="\"$before LOCATION $after\""
  read -ra options <<<"$before"
  read -ra code <<<"$after"
  tmp=$(fresh_tmpdir)
  TMPDIR=$tmp timeout 60 "$client" "${options[@]}" "$location" "${code[@]}" >"$scratch/out" 2>&1 && ended=0 ||
    ended=$?
  [ "$ended" -eq "$expected" ] || fail "ended with status $ended, not $expected"
  expect_last_line "$last"
  if grep -q '^the session did not end' "$scratch/out"; then fail "waited out its time"; fi
  expect_removed "$tmp"
done <<'CASES'
0|released; done||
0|released; done|--trader|
1|released; FAILED||WRONGCODE
1|released; FAILED|--trader|WRONGCODE
CASES

# A port nobody listens on: the front's, once it has stopped. The client
# keeps trying to connect until a signal stops it.
kill -TERM "$front_pid"
wait "$front_pid" || true
front_pid=""

# Starts the client with TMPDIR and ARGS, its output in $scratch/out, with
# IGNORED ignored from the start unless it is empty; once its counting
# files are there, sends it each of the SIGNALS (comma-separated) and
# prints how it ended: "signal N", "status N", or "no counting files"
# first. A shell's status cannot tell a signal from an exit status.
stop_client() {
  perl -MPOSIX=WIFSIGNALED,WTERMSIG,WEXITSTATUS -e '
    my ($tmp, $out, $ignored, $signals, @command) = @ARGV;
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) {
      $SIG{$ignored} = "IGNORE" if $ignored ne "";
      $ENV{TMPDIR} = $tmp;
      open(STDOUT, ">", $out) or die "$out: $!";
      open(STDERR, ">&", \*STDOUT) or die "stderr: $!";
      exec { $command[0] } @command or exit 127;
    }
    my @files;
    for (1 .. 100) {
      @files = glob("$tmp/qbnc-sample-*/TradingDay.con");
      last if @files || waitpid($pid, POSIX::WNOHANG()) != 0;
      select(undef, undef, undef, 0.1);
    }
    print "no counting files\n" unless @files;
    kill($_, $pid) for split(/,/, $signals);
    waitpid($pid, 0);
    print WIFSIGNALED($?) ? "signal " . WTERMSIG($?) : "status " . WEXITSTATUS($?), "\n";
  ' "$@"
}

# signal(s) sent | signal ignored at start | the one it stops by, its number | arguments
while IFS='|' read -r signals ignored stop number args; do
  case_name="$signals${ignored:+ with $ignored ignored}, \"$args\""
  read -ra options <<<"$args"
  tmp=$(fresh_tmpdir)
  ended=$(stop_client "$tmp" "$scratch/out" "$ignored" "$signals" "$client" "${options[@]}" "$location")
  [ "$ended" = "signal $number" ] || fail "ended with \"${ended//$'\n'/; }\", not by signal $number"
  expect_last_line "released; stopped by SIG$stop"
  expect_removed "$tmp"
done <<'CASES'
INT||INT|2|
TERM||TERM|15|
HUP||HUP|1|
INT||INT|2|--trader
TERM||TERM|15|--trader
HUP,TERM|HUP|TERM|15|
INT,TERM|INT|TERM|15|
CASES
exit "$status"
