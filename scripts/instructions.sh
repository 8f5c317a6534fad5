#!/usr/bin/env bash
# Prints instruction counts of the library's hot paths, counted with
# valgrind's callgrind, which the machine's load does not move.
#   scripts/instructions.sh [depth|roundtrip|all]   (default: all)
#   BUILD_DIR   build directory (default: build; built here if the
#               benchmark is missing, RelWithDebInfo)
#   PASSES      read passes counted per depth row (default: 200)
#   ROUNDS      rounds of the round trip counted (default: 2000)
# The depth section counts only the code it names (callgrind
# --toggle-collect) and divides by what went through it; the round trip
# counts every thread of the process over the rounds it dumps.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
passes=${PASSES:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/qbnc-instructions-XXXXXX")
trap 'rm -rf "$work"' EXIT

need() {
  command -v valgrind >/dev/null || { echo "instructions: valgrind is missing (scripts/install-deps.sh)" >&2; exit 1; }
  if [ ! -x "$build_dir/bench/$1" ]; then
    [ -f "$build_dir/CMakeCache.txt" ] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target "$1" >/dev/null
  fi
}

# count <name> <function> <command...>: the instructions of the function and
# what it calls; the command prints "notices=N packages=P" on stderr.
count() {
  local name=$1 function=$2
  shift 2
  local out="$work/$name.out" err="$work/$name.err"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$function" "$@" >/dev/null 2>"$err" || {
    cat "$err" >&2
    exit 1
  }
  local ir notices packages
  ir=$(awk '/^totals:/ {print $2}' "$out")
  notices=$(grep -o 'notices=[0-9]*' "$err" | tail -1 | cut -d= -f2)
  packages=$(grep -o 'packages=[0-9]*' "$err" | tail -1 | cut -d= -f2)
  echo "$ir $notices $packages"
}

# Depth notices through the receive path as bench/depth_bench drives it:
# frame, package, dispatch, cache update, callback; flushes of the log
# deferred to the end of each read pass, as on the API thread.
depth() {
  need depth_bench
  local bench="$build_dir/bench/depth_bench"
  echo "depth notices through the receive path (instructions per notice, callgrind)"
  printf '  %-22s %10s %10s\n' "" "log off" "log on"
  local per ir_off ir_on notices packages
  for per in 1 8; do
    read -r ir_off notices packages < <(count "depth$per-off" 'CountedPasses*' "$bench" --count depth "$per" 0 "$passes")
    read -r ir_on notices packages < <(count "depth$per-on" 'CountedPasses*' "$bench" --count depth "$per" 1 "$passes")
    printf '  %-22s %10d %10d   log line: +%d a package\n' "$per record(s)/package" $((ir_off / notices)) \
      $((ir_on / notices)) $(((ir_on - ir_off) / packages))
  done
  echo "  goals: at most 900 (1 record/package) and 650 (8), the log line at most +200 a package"
}

# Instructions of the part dumped as "rounds" (every thread of the
# process), divided by the rounds made.
count_rounds() {
  local rounds=$1
  shift
  local out
  out=$(mktemp -d)
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$@" >/dev/null 2>"$out/valgrind.log" || {
    cat "$out/valgrind.log" >&2
    rm -rf "$out"
    return 1
  }
  local part
  part=$(grep -l '^desc: Trigger: Client Request: rounds' "$out"/callgrind.out* | head -n 1)
  if [ -z "$part" ]; then
    echo "instructions: no \"rounds\" part was dumped" >&2
    rm -rf "$out"
    return 1
  fi
  awk -v rounds="$rounds" '/^totals:/ { printf "%.0f", $2 / rounds }' "$part"
  rm -rf "$out"
}

# The order round trip: an order insert through the library to the test
# front served lean and its answer back, the next order sent from inside
# OnRspOrderInsert; beside it a raw TCP ping-pong of the same bytes whose
# client waits in poll.
roundtrip() {
  need roundtrip_bench
  local rounds=${ROUNDS:-2000}
  local library raw
  library=$(count_rounds "$rounds" "$build_dir/bench/roundtrip_bench" --count="$rounds")
  raw=$(count_rounds "$rounds" "$build_dir/bench/roundtrip_bench" --count-raw="$rounds")
  echo "roundtrip: $library instructions a round in the whole process (goal: at most 5000)"
  echo "roundtrip: raw ping-pong waiting in poll: $raw instructions a round"
}

case "${1:-all}" in
  depth) depth ;;
  roundtrip) roundtrip ;;
  all)
    depth
    roundtrip
    ;;
  *)
    echo "usage: $0 [depth|roundtrip|all]" >&2
    exit 2
    ;;
esac
