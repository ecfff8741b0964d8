#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time, starting from the seeds in corpus/<target>/.
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS]
#
# New inputs go to BUILD_DIR/fuzz/work/<target>/, findings to
# BUILD_DIR/fuzz/artifacts/. Exit 0 when every target ran clean, 1 on a
# finding, 77 when no clang with libFuzzer is installed.
set -eu
. "$(dirname "$0")/../../tools/cli.sh"
cli_args 1 2 -- "$@"
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
out=$build/fuzz
targets="release state integrity editfield keydecode"

cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
    for c in clang++ clang++-16 clang++-15 clang++-14; do
        if command -v "$c" >/dev/null 2>&1; then cxx=$c; break; fi
    done
fi
if [ -z "$cxx" ] || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
        "$cxx" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "fuzz: no clang++ with libFuzzer (see tools/fuzz-packages.txt); skipped"
    exit 77
fi

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
common="-std=c++17 -g -O1 -fno-omit-frame-pointer -fno-exceptions -fno-rtti -I$src $san"
mkdir -p "$out/obj" "$out/artifacts" "$out/tmp"
# The targets' scratch drives live under the build directory too.
TMPDIR=$out/tmp
export TMPDIR
rm -f "$out"/obj/*.o

# The installer's own sources, as the main build globs them (entry points aside);
# one compile command a line, run in parallel.
for f in "$src"/driver/*.cpp "$src"/screen/*.cpp "$src"/release/*.cpp "$src"/dialogs/*.cpp \
         "$src"/platform/*.cpp "$src"/platform/host/*.cpp; do
    [ -f "$f" ] && [ "$(basename "$f")" != entry.cpp ] || continue
    rel=${f#"$src"/}
    case $rel in platform/host/*) extra="" ;; *) extra=-ffreestanding ;; esac
    obj=$out/obj/$(echo "${rel%.cpp}" | tr / _).o
    echo "$cxx $common -fsanitize=fuzzer-no-link $extra -c '$f' -o '$obj'"
done > "$out/compile"
xargs -P "$(nproc 2>/dev/null || echo 2)" -I CMD sh -c CMD < "$out/compile"
rm -f "$out/libvt.a"
ar rcs "$out/libvt.a" "$out"/obj/*.o

for t in $targets; do
    "$cxx" $common -fsanitize=fuzzer "$here/${t}_fuzz.cpp" "$out/libvt.a" -o "$out/${t}_fuzz" &
done
wait
for t in $targets; do
    [ -x "$out/${t}_fuzz" ] || { echo "fuzz: building ${t}_fuzz failed" >&2; exit 1; }
done

# Release files and archives need room for a block or two of 16,384 bytes.
max_len() {
    case $1 in
        release) echo 40000 ;;
        integrity) echo 40000 ;;
        *) echo 4096 ;;
    esac
}
dict() {
    case $1 in
        editfield|keydecode) echo "-dict=$here/keys.dict" ;;
    esac
}

status=0
printf '| target | seconds | runs | runs/s | corpus | result |\n|---|---:|---:|---:|---:|---|\n'
for t in $targets; do
    mkdir -p "$out/work/$t"
    log=$out/$t.log
    set +e
    # shellcheck disable=SC2046
    "$out/${t}_fuzz" -max_total_time="$seconds" -timeout=25 -max_len="$(max_len $t)" $(dict $t) \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
        "$out/work/$t" "$here/corpus/$t" > "$log" 2>&1
    rc=$?
    set -e
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    units=$(ls "$out/work/$t" | wc -l)
    if [ $rc -eq 0 ]; then result=clean; else result="FAILED (exit $rc, see $log)"; status=1; fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$t" "$seconds" "${runs:-?}" "${rate:-?}" "$units" "$result"
done
if [ $status -ne 0 ]; then
    for t in $targets; do
        grep -E 'ERROR|fuzz check failed|runtime error|Test unit written' "$out/$t.log" 2>/dev/null | head -5 | sed "s/^/$t: /"
    done
fi
exit $status
