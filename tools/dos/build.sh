#!/bin/bash
# Builds the installer as a 16-bit DOS program and packs the DOS release.
#
#   tools/dos/build.sh BUILD_DIR
#
# BUILD_DIR is a configured and built CMake tree (it provides vtpack, vtstamp
# and vtsample). Everything lands in BUILD_DIR/dos:
#   VE170DO.EXE, VE170DO.ZIP   the DOS release and its stamped archive
#   VT.EXE                     the sample product (answers EXPORT, marks a plain run)
#   test/VE170DO.EXE, .ZIP     the same with the screen-dump test build
#   test/PKZIP.EXE, PROBE.EXE  test doubles and the platform probe
#   test/OLDCPU.EXE            the installer with its processor check made to fail
set -euo pipefail
. "$(dirname "$0")/../cli.sh"
cli_args 1 1 -- "$@"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
OUT=$BUILD/dos
IMAGE_LIMIT=46000

tool() {
    for p in "$BUILD/tools/$1" "$BUILD/$1"; do
        [ -x "$p" ] && { echo "$p"; return; }
    done
    echo "build.sh: $1 not found in $BUILD (build the CMake tree first)" >&2
    exit 1
}
VTPACK=$(tool vtpack)
VTSTAMP=$(tool vtstamp)
VTSAMPLE=$(tool vtsample)

if ! echo 'int x;' | g++ -m16 -x c++ -c -o /dev/null - 2>/dev/null; then
    echo "build.sh: g++ cannot build -m16 code (apt-get install gcc-multilib)" >&2
    exit 1
fi

CXXFLAGS=(-m16 -march=i386 -Os -std=c++17 -ffreestanding -fno-pie -fno-pic
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -fno-unwind-tables -fno-stack-protector -fno-builtin -nostdlib
    -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections
    -mpreferred-stack-boundary=2 -mregparm=3
    -Wall -Wextra -Wno-unused-parameter -I"$SRC")

rm -rf "$OUT"
mkdir -p "$OUT/obj/core" "$OUT/obj/dos" "$OUT/obj/dosdump" "$OUT/obj/extra" "$OUT/test"

# compile OBJDIR FLAGS... -- SOURCES...: one object per source, in parallel.
compile() {
    local dir=$1; shift
    local flags=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} sh -c '
        dir=$1 src=$2; shift 2
        obj="$dir/$(echo "$src" | tr / _).o"
        case "$src" in
            *.S) exec g++ -m16 -c "$src" -o "$obj" ;;
            *) exec g++ "$@" -c "$src" -o "$obj" ;;
        esac' sh "$dir" {} "${flags[@]}"
}

cd "$SRC"
# platform/dos/lanes.cpp stands in for release/lanes.cpp.
CORE=$(ls driver/*.cpp screen/*.cpp release/*.cpp dialogs/*.cpp platform/*.cpp 2>/dev/null |
       grep -v -e '^driver/entry.cpp$' -e '^release/lanes.cpp$' || true)
DOS=$(ls platform/dos/*.cpp platform/dos/*.S)
compile "$OUT/obj/core" "${CXXFLAGS[@]}" -- $CORE
compile "$OUT/obj/dos" "${CXXFLAGS[@]}" -- $DOS
compile "$OUT/obj/dosdump" "${CXXFLAGS[@]}" -DVT_SCREEN_DUMP -- $DOS
compile "$OUT/obj/extra" "${CXXFLAGS[@]}" -- tools/dos/vt.cpp tests/runs/dos/programs/pkzip.cpp tests/platform/dos/programs/probe.cpp
g++ -m16 -DVT_FORCE_OLD_CPU -c platform/dos/start.S -o "$OUT/obj/extra/oldcpu_start.o"

# link OUT.EXE OBJECTS...: refuses undefined symbols and images of LIMIT bytes or more.
link() {
    local exe=$1; shift
    local elf=${exe%.*}.elf
    ld -m elf_i386 -T platform/dos/link.ld --gc-sections -o "$elf" "$@"
    local undefined
    undefined=$(nm -u "$elf")
    if [ -n "$undefined" ]; then
        echo "build.sh: $exe needs symbols nothing here defines:" >&2
        echo "$undefined" >&2
        exit 1
    fi
    objcopy -O binary -j .text -j .data "$elf" "${elf%.elf}.flat"
    python3 tools/dos/mkmz.py "$elf" "${elf%.elf}.flat" "$exe" --limit $IMAGE_LIMIT
}

O=$OUT/obj
shared="$O/core/platform_text.cpp.o $O/core/platform_textfile.cpp.o $O/core/platform_keyring.cpp.o"
dos_lib() { ls "$O/$1"/*.o | grep -v platform_dos_main.cpp.o; }
link "$OUT/image.exe" $O/core/*.o $(ls $O/dos/*.o)
link "$OUT/test/image.exe" $O/core/*.o $(ls $O/dosdump/*.o)
link "$OUT/VT.EXE" $O/extra/tools_dos_vt.cpp.o $shared $(dos_lib dos)
link "$OUT/test/PKZIP.EXE" $O/extra/tests_runs_dos_programs_pkzip.cpp.o $shared $(dos_lib dos)
link "$OUT/test/PROBE.EXE" $O/extra/tests_platform_dos_programs_probe.cpp.o $shared $O/core/release_crc.cpp.o \
    $(dos_lib dos)
link "$OUT/test/OLDCPU.EXE" $O/core/*.o $(ls $O/dos/*.o | grep -v platform_dos_start.S.o) $O/extra/oldcpu_start.o

# The payload: the sample files, with a DOS program as the product.
"$VTSAMPLE" "$OUT/files" >/dev/null
cp "$OUT/VT.EXE" "$OUT/files/VT.EXE"
FILES=()
for n in $("$VTPACK" names); do FILES+=("$OUT/files/$n"); done

# pack IMAGE DIR: DIR/VE170DO.EXE and the stamped DIR/VE170DO.ZIP.
pack() {
    "$VTPACK" pack "$1" "$2/VE170DO.EXE" "${FILES[@]}" >/dev/null
    rm -f "$2/VE170DO.ZIP"
    # zip records local time: pin the zone so the same inputs give the same bytes.
    (cd "$2" && TZ=UTC touch -t 199912150800 VE170DO.EXE &&
        TZ=UTC zip -q -9 -j -X VE170DO.ZIP VE170DO.EXE)
    "$VTSTAMP" stamp "$2/VE170DO.ZIP" >/dev/null
}
pack "$OUT/image.exe" "$OUT"
pack "$OUT/test/image.exe" "$OUT/test"
echo "DOS release: $OUT/VE170DO.EXE ($(stat -c %s "$OUT/VE170DO.EXE") bytes), $OUT/VE170DO.ZIP"
