#!/usr/bin/env bash
# The library's main job on loopback: builds the test front program and the
# sample client, starts the front, and runs the client against it; the
# client prints every callback it receives.
#   BUILD_DIR  build directory (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j 4 --target qbnc_test_front qbnc_sample_client >/dev/null

output=$(mktemp)
"$build_dir/qbnc_test_front" --seconds 60 >"$output" &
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
"$build_dir/qbnc_sample_client" "$location" QBNCDEMOAUTHCODE
