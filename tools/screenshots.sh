#!/bin/sh
# Pictures of every page, rendered from the installer's own screen memory:
# scripted runs of the sample release write their screens through
# VANTRELL_SCREENS, one screen per page is picked and drawn as a PNG with
# tools/screenshot.py.
#
#   screenshots.sh BUILD_DIR OUTDIR      (e.g. sh tools/screenshots.sh build docs/screens)
#
# The font is the VGA BIOS's own 8x16 font and cursor shape, read under
# DOSBox by tools/vgafont.py into BUILD_DIR/font/vga8x16.bin (once; again
# when tools/vgafont.S changes).
set -eu
. "$(dirname "$0")/cli.sh"
cli_args 2 2 -- "$@"
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
tools=$(cd "$(dirname "$0")" && pwd)
for f in "$build/sample/VE170DO.EXE" "$build/sample/VE170DO.ZIP" "$build/tools/vtcmd"; do
    [ -f "$f" ] || { echo "screenshots.sh: $f is missing; build first" >&2; exit 1; }
done

font=$build/font/vga8x16.bin
if [ ! -f "$font" ] || [ "$tools/vgafont.S" -nt "$font" ]; then
    mkdir -p "$build/font"
    python3 "$tools/vgafont.py" "$font"
fi

work=$build/screenshots
rm -rf "$work"
mkdir -p "$work"
unset NO_COLOR VANTRELL_MONO VANTRELL_SCREEN
COMSPEC='C:\COMMAND.COM'
export COMSPEC

F10=$(printf '\033[21~')
ESC=$(printf '\033')
CR=$(printf '\r')

# drive NAME: a DOS drive C: with the sample release in C:\DOWNLOAD.
drive() {
    mkdir -p "$work/$1/C/DOWNLOAD"
    cp "$build/sample/VE170DO.EXE" "$build/sample/VE170DO.ZIP" "$work/$1/C/DOWNLOAD/"
    chmod 0755 "$work/$1/C/DOWNLOAD/VE170DO.EXE"
    cp "$build/tools/vtcmd" "$work/$1/C/COMMAND.COM"
    chmod 0755 "$work/$1/C/COMMAND.COM"
}

# start DRIVE RUN KEY...: the installer from C:\DOWNLOAD in the background,
# the keys on its standard input, its screens in $work/RUN.
start() {
    d=$1 r=$2
    shift 2
    printf '%s' "$@" > "$work/$r.keys"
    (cd "$work/$d/C/DOWNLOAD" && VANTRELL_DRIVES="C=$work/$d/C" VANTRELL_SCREENS="$work/$r" \
        exec ./VE170DO.EXE < "$work/$r.keys" > "$work/$r.out" 2> "$work/$r.err") &
    pid=$!
}

run() {
    start "$@"
    wait "$pid" || true
}

# pick RUN first|last TEXT PAGE: the first or last screen of RUN that shows
# TEXT becomes PAGE; an empty TEXT takes any screen (last: the final one).
pick() {
    match=$(grep -lF -e "$3" "$work/$1"/*.txt | if [ "$2" = first ]; then head -n 1; else tail -n 1; fi)
    [ -n "$match" ] || { echo "screenshots.sh: no screen of run $1 shows \"$3\"" >&2; exit 1; }
    set -- "$@" "$match"
    pairs="$pairs $5 $out/$4.png"
}
pairs=

# A fresh installation with the integrity test, then an upgrade over it.
drive main
run main fresh "x" "AGREE$CR" "$F10" 'C:\VT' "$F10"
run main upgrade "x" "agree$CR" "$F10" "$F10"
pick fresh last "All rights reserved" welcome
pick fresh last 'Type "AGREE"' terms
pick fresh first 'CONTAINING RELEASE' location
pick fresh last 'being tested for modifications' integrity
pick fresh last 'DIRECTORY TO INSTALL' directory
pick fresh last '' fresh-finish
pick upgrade last '' upgrade-finish

# The archive's location being typed over: the cursor after the new text.
drive typing
run typing location-edit "x" "AGREE$CR" 'D:\NET\FILES' "$ESC" "$ESC"
pick location-edit first 'D:\NET\FILES' location-edit

# A damaged archive fails the test; Esc on the warning cancels.
drive damaged
printf 'XXXX' | dd of="$work/damaged/C/DOWNLOAD/VE170DO.ZIP" bs=1 seek=20000 conv=notrunc 2>/dev/null
run damaged warning "x" "AGREE$CR" "$F10" "$ESC"
pick warning last 'FAILED the integrity test' warning

# A directory whose parent does not exist.
drive refused
run refused direrr "x" "AGREE$CR" "$ESC" 'C:\NO\SUCH\DIR' "$F10" "$ESC"
pick direrr first 'cannot be created' directory-error

# Esc on the terms page.
drive cancel
run cancel cancel "x" "AGREE" "$ESC"
pick cancel last 'installation cancelled.' cancelled

# The extraction held half way: strace holds the open of SAMPLES.ZIP for a
# few seconds (the files before it are written), and SIGTERM, delivered when
# the open goes on, keeps the page it was on.
drive held
mkdir "$work/held/C/VT"
command -v strace > /dev/null || { echo "screenshots.sh: strace is needed for the progress page" >&2; exit 1; }
(cd "$work/held/C/DOWNLOAD" && printf '%s' x "AGREE$CR" "$ESC" 'C:\VT' "$F10" > "$work/progress.keys" &&
    VANTRELL_DRIVES="C=$work/held/C" VANTRELL_SCREENS="$work/progress" \
    exec strace -f -o /dev/null --seccomp-bpf -e trace=openat -P "$work/held/C/VT/SAMPLES.ZIP" \
        -e inject=openat:delay_enter=3000000 ./VE170DO.EXE \
        < "$work/progress.keys" > "$work/progress.out" 2> "$work/progress.err") &
tracer=$!
tries=0
until [ -e "$work/held/C/VT/X00.EXE" ] && installer=$(pgrep -P "$tracer") &&
      [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$installer/stat")" = t ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { kill "$tracer"; echo "screenshots.sh: the extraction was never held" >&2; exit 1; }
    sleep 0.05
done
kill -TERM "$installer"
wait "$tracer" 2>/dev/null || true
pick progress last 'INSTALLATION PROGRESS' progress

# A file that cannot be replaced (read-only): the incomplete ending.
drive readonly
mkdir "$work/readonly/C/VT"
echo old > "$work/readonly/C/VT/READ.ME"
chmod 0444 "$work/readonly/C/VT/READ.ME"
run readonly incomplete "x" "AGREE$CR" "$ESC" 'C:\VT' "$F10"
pick incomplete last 'installation is incomplete.' incomplete

# shellcheck disable=SC2086
python3 "$tools/screenshot.py" "$font" $pairs
for p in $pairs; do
    case $p in *.png) echo "$p" ;; esac
done
