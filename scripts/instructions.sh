#!/usr/bin/env bash
# Prints instruction counts of the hot paths with valgrind's callgrind,
# which the load of the machine does not move.
#   scripts/instructions.sh [depth|roundtrip|all]   (default: all)
#   BUILD_DIR   build directory with the benchmarks (default: build; built
#               here when missing)
#   ROUNDS      rounds of the round trip counted (default: 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}

need_valgrind() {
  if ! command -v valgrind >/dev/null; then
    echo "instructions: valgrind is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
}

build() {
  if [ ! -x "$build_dir/bench/$1" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target "$1" >/dev/null
  fi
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
  need_valgrind
  build roundtrip_bench
  local rounds=${ROUNDS:-2000}
  local library raw
  library=$(count_rounds "$rounds" "$build_dir/bench/roundtrip_bench" --count="$rounds")
  raw=$(count_rounds "$rounds" "$build_dir/bench/roundtrip_bench" --count-raw="$rounds")
  echo "roundtrip: $library instructions a round in the whole process (goal: at most 5000)"
  echo "roundtrip: raw ping-pong waiting in poll: $raw instructions a round"
}

depth() {
  echo "depth: not counted by this script yet"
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
