#!/usr/bin/env bash
# Runs the threaded test suites over and over on a loaded machine, to shake
# out tests that pass only when the machine is idle.
#   ROUNDS      how many times each threaded test runs (default: 20)
#   SANITIZE    sanitizers to build with, e.g. address,undefined or thread
#   BUILD_DIR   build directory (default: build-stress, build-stress-asan or
#               build-stress-tsan, by SANITIZE)
#   BUILD_JOBS  parallel build jobs (default: the number of cores)
#   JOBS        parallel test jobs (default: twice the number of cores)
#   LOAD        busy loops started beside the tests (default: the number of
#               cores; 0 for none)
#   TESTS       ctest -R pattern (default: Threaded)
# Prints how many rounds passed; exits non-zero when one failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cores=$(nproc 2>/dev/null || echo 2)
rounds=${ROUNDS:-20}
jobs=${JOBS:-$((2 * cores))}
load=${LOAD:-$cores}
pattern=${TESTS:-Threaded}
sanitize=${SANITIZE:-}
case "$sanitize" in
  "") default_dir=build-stress ;;
  *thread*) default_dir=build-stress-tsan ;;
  *) default_dir=build-stress-asan ;;
esac
build_dir=${BUILD_DIR:-$default_dir}

# The benchmarks are not needed here and take a while to build.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBNC_SANITIZE="$sanitize" \
  -DQBNC_BUILD_BENCH=OFF
cmake --build "$build_dir" -j "${BUILD_JOBS:-$cores}"

prefix=()
case "$sanitize" in
  *thread*)
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
    # ThreadSanitizer needs a narrower address-space randomisation than some
    # kernels use: the tests run without it, as in .ci/run; the kernel's
    # setting is left alone.
    if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
      prefix=(setarch "$(uname -m)" -R)
    fi
    ;;
  ?*)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ;;
esac

# The load runs only as long as this script: every busy loop is stopped on
# any exit, by the process id it was started with.
load_pids=()
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${load_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  load_pids+=($!)
done

log="$build_dir/stress.log"
echo "stress: $rounds rounds of -R $pattern, $jobs test jobs beside $load busy loops${sanitize:+, SANITIZE=$sanitize}"
set +e
"${prefix[@]}" ctest --test-dir "$build_dir" -R "$pattern" --repeat "until-fail:$rounds" \
  -j "$jobs" --output-on-failure 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
stop_load

# ctest prints one result line per run of a test; a test that failed stopped
# repeating, so the rounds that passed are the fewest clean runs of any test.
awk -v rounds="$rounds" -v status="$status" '
  match($0, /Test +#[0-9]+: [^ ]+ /) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
    seen[name] = 1
    if ($0 ~ /(Passed|Skipped)/) ok[name]++
    else failed[name] = 1
  }
  END {
    n = 0; least = rounds
    for (t in seen) { n++; if (ok[t] + 0 < least) least = ok[t] + 0 }
    if (n == 0) { print "stress: no test matched"; exit 1 }
    printf "stress: %d of %d rounds passed (%d tests)\n", least, rounds, n
    nf = 0
    for (t in failed) { printf "stress: failed: %s\n", t; nf++ }
    if (status != 0 && nf == 0) printf "stress: ctest ended with status %d\n", status
  }' "$log"
exit "$status"
