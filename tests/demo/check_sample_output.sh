#!/usr/bin/env bash
# The sample client's standard descriptors. A write to standard output that
# fails (a full device, a file at its size limit), from the main thread or
# from a callback on the API's thread, ends the run at once: the error is
# named on standard error, the status is 1 and the scratch directory is
# gone. Descriptors 0 to 2 closed at start go to /dev/null: the run is the
# usual one and ends with status 0.
#   check_sample_output.sh FRONT CLIENT
set -euo pipefail
front=$1
client=$2
# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
begin_front_check check_sample_output

# Runs CLIENT ARGS... with TMPDIR and prints how it ended: "signal N",
# "status N", or "still running" when it had not ended within 15 s (it is
# killed then). INPUT is "null" (/dev/null) or "closed"; ERROR is "file"
# ($scratch/err) or "closed"; OUTPUT is "closed", "file" ($scratch/out),
# "full" (/dev/full) or "limit N", a file it may write N bytes of, SIGXFSZ
# ignored so that the write beyond fails.
run_client() {
  perl -MPOSIX=WIFSIGNALED,WTERMSIG,WEXITSTATUS -e '
    my ($input, $output, $error, $tmp, $dir, @command) = @ARGV;
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) {
      $ENV{TMPDIR} = $tmp;
      # The descriptors that stay open first, so that none takes the number
      # of one closed.
      open(STDIN, "<", "/dev/null") or die "stdin: $!" if $input eq "null";
      open(STDERR, ">", "$dir/err") or die "stderr: $!" if $error eq "file";
      if ($output eq "file") {
        open(STDOUT, ">", "$dir/out") or die "stdout: $!";
      } elsif ($output eq "full") {
        open(STDOUT, ">", "/dev/full") or die "stdout: $!";
      } elsif ($output =~ /^limit (\d+)$/) {
        open(STDOUT, ">", "$dir/out") or die "stdout: $!";
        $SIG{XFSZ} = "IGNORE";
        unshift(@command, "prlimit", "--fsize=$1", "--");
      }
      close(STDIN) if $input eq "closed";
      close(STDOUT) if $output eq "closed";
      close(STDERR) if $error eq "closed";
      exec { $command[0] } @command or exit 127;
    }
'"$perl_report_end"'
  ' "$@"
}

case_name="starting"
start_test_front "$front" "$scratch/front.log" || exit 1
location=$front_location

# What the main thread prints before the API starts, up to the version
# line, in a TMPDIR of the same length as the runs below: a file of that
# size limit takes all of it, and the first write that fails is then one
# of the API's thread.
case_name="a run into a file"
tmp=$(mktemp -d "$scratch/tmp.XXXXXX")
ended=$(run_client null file file "$tmp" "$scratch" "$client" "$location")
[ "$ended" = "status 0" ] || fail "ended with \"$ended\", not \"status 0\""
main_bytes=$(sed -n '1,/^API version /p' "$scratch/out" | wc -c)
grep -q '^API version ' "$scratch/out" || fail "printed no version line"

# A held front (stopped) takes the connection and the authentication but
# answers nothing: the client cannot end its session by itself meanwhile,
# only a failed write ends it within the runner's 15 s.
# input | output | error | front | how it ends | standard error | arguments (LOCATION is the front's)
while IFS='|' read -r input output error held end message args; do
  output=${output//MAIN_BYTES/$main_bytes}
  case_name="input $input, output $output, error $error, $held front, \"$args\""
  read -ra options <<<"${args//LOCATION/$location}"
  tmp=$(mktemp -d "$scratch/tmp.XXXXXX")
  rm -f "$scratch/err"
  [ "$held" = live ] || kill -STOP "$front_pid"
  ended=$(run_client "$input" "$output" "$error" "$tmp" "$scratch" "$client" "${options[@]}")
  [ "$held" = live ] || kill -CONT "$front_pid"
  [ "$ended" = "$end" ] || fail "ended with \"$ended\", not \"$end\""
  if [ "$error" = file ]; then
    said=$(cat "$scratch/err")
    [ "$said" = "$message" ] || fail "said \"$said\" on standard error, not \"$message\""
  fi
  left=$(ls -A "$tmp")
  [ -z "$left" ] || fail "left $left in TMPDIR"
done <<'CASES'
null|full|file|held|status 1|qbnc_sample_client: standard output: No space left on device|LOCATION
null|full|file|live|status 1|qbnc_sample_client: standard output: No space left on device|LOCATION
null|full|file|live|status 1|qbnc_sample_client: standard output: No space left on device|--trader LOCATION
null|limit MAIN_BYTES|file|held|status 1|qbnc_sample_client: standard output: File too large|LOCATION
null|full|file|live|status 1|qbnc_sample_client: standard output: No space left on device|--help
closed|closed|file|live|status 0||LOCATION
closed|closed|file|live|status 0||--trader LOCATION
closed|closed|closed|live|status 0||LOCATION
null|closed|file|live|status 0||LOCATION
null|closed|file|live|status 0||--help
CASES
exit "$status"
