#!/bin/sh
# Benchmarks on the sample release: builds what they need, prints one table.
#
#   bench/run.sh BUILD_DIR
#
# Uses hyperfine when installed (else its own timing, median of BENCH_RUNS),
# valgrind for the heap count, zip and unzip for the comparisons.
set -eu
. "$(dirname "$0")/../tools/cli.sh"
cli_args 1 1 -- "$@"
here=$(cd "$(dirname "$0")" && pwd)
cmake -S "$here/.." -B "$1" >/dev/null
cmake --build "$1" -j "$(nproc 2>/dev/null || echo 2)" --target ve170do_image sample_release vtcmd vt_integrity_bench vt_peak_rss >/dev/null
exec python3 "$here/run.py" "$1"
