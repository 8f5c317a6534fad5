#!/usr/bin/env bash
# The sample client whose standard output loses its reader (| head, grep -m,
# a pager quit early) ends as cleanly as a stopped one: its scratch
# directory is gone and it ends by SIGPIPE, silently, within a bound well
# below its 20 s session limit. With SIGPIPE ignored from the start it says
# "standard output closed" on standard error and ends with status 1. When
# more than one end comes (a stop signal, another, the reader quitting),
# the first decides how it ends.
#   check_sample_pipe.sh FRONT CLIENT
set -euo pipefail
front=$1
client=$2
# shellcheck source=SCRIPTDIR/cutting_relay_run.sh
. "$(dirname "$0")/cutting_relay_run.sh"
begin_front_check check_sample_pipe

# Runs CLIENT ARGS... with TMPDIR, its standard error in $scratch/err and its
# standard output read by READER, what READER printed in $scratch/read; with
# SIGPIPE ignored from the start when IGNORED is "ignored". Once READER has
# printed the client's ReqAuthenticate line, it takes each of the ENDS
# (comma-separated) in turn, at once: a signal's name is sent to the
# client, "quit" kills READER. Prints how the client ended: "signal N",
# "status N", or "still running" when it had not ended within 15 s (it is
# killed then), after "no ReqAuthenticate line" when it waited 10 s for it
# in vain. OUTPUT is what it writes to:
#   pipe    a pipe into READER, a command
#   socket  a local socket into READER whose sending side holds a few lines
#           at most: a client with more to say waits for READER to read, so
#           it is still in its session when READER quits
#   unread  a socket of that size of which READER ("N lines") is read,
#           then its reading is shut without closing it: the client's side
#           shows no error or hang-up, only its writes fail
read_client() {
  perl -MSocket -MPOSIX=WIFSIGNALED,WTERMSIG,WEXITSTATUS -e '
    my ($output, $reader, $ignored, $ends, $tmp, $dir, @command) = @ARGV;
    my ($in, $out);
    if ($output eq "pipe") {
      pipe($in, $out) or die "pipe: $!";
    } else {
      socketpair($in, $out, AF_UNIX, SOCK_STREAM, PF_UNSPEC) or die "socketpair: $!";
      setsockopt($out, SOL_SOCKET, SO_SNDBUF, 1) or die "SO_SNDBUF: $!";
    }
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) {
      $SIG{PIPE} = "IGNORE" if $ignored eq "ignored";
      $ENV{TMPDIR} = $tmp;
      close($in);
      open(STDOUT, ">&", $out) or die "stdout: $!";
      open(STDERR, ">", "$dir/err") or die "stderr: $!";
      exec { $command[0] } @command or exit 127;
    }
    close($out);
    open(my $read, ">", "$dir/read") or die "$dir/read: $!";
    my $reader_pid;
    if ($output eq "unread") {
      my ($lines) = $reader =~ /^(\d+) lines$/ or die "not a count of lines: $reader";
      for (1 .. $lines) {
        my $line = <$in> // last;
        print $read $line;
      }
      shutdown($in, SHUT_RD) or die "shutdown: $!";
    } else {
      $reader_pid = fork() // die "fork: $!";
      if ($reader_pid == 0) {
        open(STDIN, "<&", $in) or die "stdin: $!";
        open(STDOUT, ">&", $read) or die "stdout: $!";
        my @words = split(" ", $reader);
        exec { $words[0] } @words or exit 127;
      }
      close($in);
    }
    close($read);
    if ($ends ne "") {
      my $seen = 0;
      for (1 .. 100) {
        open(my $lines, "<", "$dir/read") or die "$dir/read: $!";
        $seen = grep(/^ReqAuthenticate /, <$lines>);
        close($lines);
        last if $seen || waitpid($pid, POSIX::WNOHANG()) != 0;
        select(undef, undef, undef, 0.1);
      }
      print "no ReqAuthenticate line\n" unless $seen;
      for my $end (split(/,/, $ends)) {
        if ($end eq "quit") {
          kill("TERM", $reader_pid);
        } else {
          kill($end, $pid);
        }
      }
    }
'"$perl_report_end"'
    # The reader has quit, or sees the end of its input now.
    waitpid($reader_pid, 0) if defined $reader_pid;
  ' "$@"
}

case_name="starting"
start_test_front "$front" "$scratch/front.log" || exit 1
location=$front_location

# A held front (stopped) takes the connection and the authentication but
# answers nothing: the client has printed its last line until the reader
# quits, and cannot end its session by itself meanwhile. A running one
# goes on answering: the client, held only by the socket, prints callbacks
# from the API's thread as the reader quits.
# A run held mid-session can be ended twice over, first by a signal, then
# by another or by its reader quitting: the first end decides, and a reader
# still there reads that it was stopped.
# output | reader | SIGPIPE | front | how it ends | standard error | the reader's first line | arguments | ends | the reader's last line
while IFS='|' read -r output reader pipe_signal held end message first args ends last; do
  case_name="$output into \"$reader\"${pipe_signal:+, SIGPIPE $pipe_signal}, $held front${args:+, $args}${ends:+, ended by $ends}"
  read -ra options <<<"$args"
  tmp=$(mktemp -d "$scratch/tmp.XXXXXX")
  [ "$held" = live ] || kill -STOP "$front_pid"
  ended=$(read_client "$output" "$reader" "$pipe_signal" "$ends" "$tmp" "$scratch" "$client" "${options[@]}" "$location")
  [ "$held" = live ] || kill -CONT "$front_pid"
  [ "$ended" = "$end" ] || fail "ended with \"$ended\", not \"$end\""
  said=$(cat "$scratch/err")
  [ "$said" = "$message" ] || fail "said \"$said\" on standard error, not \"$message\""
  read_first=$(head -n 1 "$scratch/read")
  # shellcheck disable=SC2053 # a pattern
  [[ $read_first == ${first//TMP/"$tmp"} ]] || fail "the reader's first line was \"$read_first\""
  read_last=$(tail -n 1 "$scratch/read")
  [ -z "$last" ] || [ "$read_last" = "$last" ] || fail "the reader's last line was \"$read_last\", not \"$last\""
  left=$(ls -A "$tmp")
  [ -z "$left" ] || fail "left $left in TMPDIR"
done <<'CASES'
pipe|head -n 1||held|signal 13||counting files in TMP/qbnc-sample-??????/|
pipe|head -n 1|ignored|held|status 1|qbnc_sample_client: standard output closed|counting files in TMP/qbnc-sample-??????/|
pipe|grep -m 1 ^ReqAuthenticate||held|signal 13||ReqAuthenticate requestId=1 -> 0|
pipe|grep -m 1 ^ReqAuthenticate|ignored|held|status 1|qbnc_sample_client: standard output closed|ReqAuthenticate requestId=1 -> 0|
socket|head -n 10||live|signal 13||counting files in TMP/qbnc-sample-??????/|
socket|head -n 10|ignored|live|status 1|qbnc_sample_client: standard output closed|counting files in TMP/qbnc-sample-??????/|
socket|head -n 5||live|signal 13||counting files in TMP/qbnc-sample-??????/|--trader
unread|10 lines||live|signal 13||counting files in TMP/qbnc-sample-??????/|
unread|10 lines|ignored|live|status 1|qbnc_sample_client: standard output closed|counting files in TMP/qbnc-sample-??????/|
pipe|cat||held|signal 2||counting files in TMP/qbnc-sample-??????/||INT,TERM|released; stopped by SIGINT
pipe|cat||held|signal 2||counting files in TMP/qbnc-sample-??????/|--trader|INT,TERM|released; stopped by SIGINT
pipe|cat||held|signal 2||counting files in TMP/qbnc-sample-??????/||INT,quit|
pipe|cat|ignored|held|signal 2||counting files in TMP/qbnc-sample-??????/||INT,quit|
CASES
exit "$status"
