#!/usr/bin/env bash
# The library's main job on loopback: builds the test front program and the
# sample client, starts the front, and runs the client against it; the
# client prints every callback it receives. With --trader the client runs
# the same session through the trader API.
#   scripts/demo.sh [--trader]               build in BUILD_DIR (default: build), then run
#   scripts/demo.sh [--trader] FRONT CLIENT  run these two programs, built already
#   JOBS   parallel build jobs (default: the number of cores)
# It installs only the packages its build needs (scripts/install-deps.sh
# demo). A build directory it configures first leaves the tests and the
# benchmarks out; one configured already keeps its options.
set -euo pipefail
cd "$(dirname "$0")/.."
client_options=()
if [ "${1:-}" = "--trader" ]; then
  client_options=(--trader)
  shift
fi
if [ $# -eq 2 ]; then
  front_program=$1
  client_program=$2
else
  scripts/install-deps.sh demo
  build_dir=${BUILD_DIR:-build}
  jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
  options=()
  [ -f "$build_dir/CMakeCache.txt" ] || options=(-DQBNC_BUILD_TESTS=OFF -DQBNC_BUILD_BENCH=OFF)
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target qbnc_test_front qbnc_sample_client >/dev/null
  front_program=$build_dir/qbnc_test_front
  client_program=$build_dir/qbnc_sample_client
fi

output=$(mktemp)
"$front_program" --seconds 60 >"$output" &
front=$!
trap 'kill "$front" 2>/dev/null || true; wait "$front" 2>/dev/null || true; rm -f "$output"' EXIT

location=""
for _ in $(seq 100); do
  location=$(sed -n 's/^test front listening on //p' "$output")
  [ -n "$location" ] && break
  sleep 0.1
done
if [ -z "$location" ]; then
  echo "the test front did not start" >&2
  exit 1
fi
echo "test front on $location"
"$client_program" "${client_options[@]}" "$location" QBNCDEMOAUTHCODE
