#!/usr/bin/env bash
# Builds the library and runs its test suite.
#   BUILD_DIR   build directory (default: build)
#   SANITIZE    sanitizers to build with, e.g. address,undefined or thread
#   CTEST_ARGS  extra arguments for ctest (for example -R Threaded)
#   JOBS        parallel build jobs and test jobs (default: the number of
#               cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The tests and benchmarks on, also in a build directory the demo set up
# without them.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBNC_SANITIZE="${SANITIZE:-}" \
  -DQBNC_BUILD_TESTS=ON -DQBNC_BUILD_BENCH=ON
cmake --build "$build_dir" -j "$jobs"
# shellcheck disable=SC2086
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
