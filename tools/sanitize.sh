#!/bin/sh
# Builds everything with AddressSanitizer and UBSan and runs the whole test
# suite. The fuzz targets' short runs are left out: they build with their own
# sanitizers whatever the configuration, and the plain suite runs them already.
# So are the FreeDOS runs (runs.dos.test_freedos_*) and the web page's
# (runs.web.*): they run the DOS build and the sample release's plain image,
# neither instrumented, so a second pass would only repeat the plain suite's.
#
#   tools/sanitize.sh [BUILD_DIR]      default: build-san
#
# The sample release still carries a plain installer image: an instrumented
# one cannot fit below the release directory at byte 46,000.
set -eu
. "$(dirname "$0")/cli.sh"
cli_args 0 1 -- "$@"
cd "$(dirname "$0")/.."
build=${1:-build-san}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DVANTRELL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

# Any finding fails the test that made it.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "^fuzz\.|^runs\.(dos\.test_freedos_|web\.)"
