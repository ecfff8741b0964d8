#!/bin/sh
# Sets up a demo DOS drive with the sample release and starts the installer in
# this terminal, as a user would from C:\DOWNLOAD. Run it again after a fresh
# installation to try the upgrade.
#
#   demo.sh [BUILD] [--fresh] [--drive FOLDER]
#
#   BUILD     the build folder (default ./build)
#   --fresh   wipe the demo drive first
#   --drive   the host folder that becomes C: (default ./demo/C, or
#             $VANTRELL_DEMO_DRIVE)
set -eu
. "$(dirname "$0")/cli.sh"
cli_args 0 1 --fresh --drive= -- "$@"

build=./build
drive=${VANTRELL_DEMO_DRIVE:-./demo/C}
fresh=0
while [ $# -gt 0 ]; do
    case $1 in
        --fresh) fresh=1 ;;
        --drive) shift; drive=${1:?--drive needs a folder} ;;
        --drive=*) drive=${1#--drive=} ;;
        *) build=$1 ;;
    esac
    shift
done

release=$build/sample/VE170DO.EXE
archive=$build/sample/VE170DO.ZIP
shell=$build/tools/vtcmd
for f in "$release" "$archive" "$shell"; do
    if [ ! -f "$f" ]; then
        echo "demo.sh: $f is missing; build first (make build)" >&2
        exit 1
    fi
done

# Only a folder this script made (or an empty one) is ever wiped.
marker=.vantrell-demo
if [ "$fresh" = 1 ] && [ -d "$drive" ]; then
    if [ -f "$drive/$marker" ] || [ -z "$(ls -A "$drive")" ]; then
        rm -rf "$drive"
    else
        echo "demo.sh: $drive was not made by demo.sh; not wiping it" >&2
        exit 1
    fi
fi
mkdir -p "$drive/DOWNLOAD"
: > "$drive/$marker"
drive=$(cd "$drive" && pwd -P)

cp "$release" "$archive" "$drive/DOWNLOAD/"
chmod 0755 "$drive/DOWNLOAD/VE170DO.EXE"
cp "$shell" "$drive/COMMAND.COM"
chmod 0755 "$drive/COMMAND.COM"
if [ ! -f "$drive/CONFIG.SYS" ]; then
    printf 'FILES=30\r\nBUFFERS=20\r\nDEVICE=C:\\X00\\X00.EXE\r\n' > "$drive/CONFIG.SYS"
fi

VANTRELL_DRIVES="C=$drive"
COMSPEC='C:\COMMAND.COM'
export VANTRELL_DRIVES COMSPEC

if [ ! -t 0 ] || [ ! -t 1 ]; then
    echo "demo.sh: warning: the installer wants a terminal for its pages" >&2
fi
echo "Demo drive C: is $drive"
# How the user started us, for the line that says how to upgrade.
again=${VANTRELL_DEMO_AGAIN:-sh $0}
: > "$drive/$marker"
cd "$drive/DOWNLOAD"
status=0
./VE170DO.EXE || status=$?

# Only a completed installation writes the state file into the installation
# directory (at its very end); a cancel, a failure or a signal leaves no new one.
# Its second line is the installation directory, as DOS names it.
installed=
if [ "$status" = 0 ] && [ -f VANTREL.INS ]; then
    installed=$(sed -n '2s/\r$//p' VANTREL.INS)
fi
case $installed in
    [Cc]:\\*) home=$drive/$(printf %s "${installed#??\\}" | tr '\\' /) ;;
    *) home= ;;
esac
if [ -n "$home" ] && [ -n "$(find "$home/VANTREL.INS" -newer "$drive/$marker" 2>/dev/null)" ]; then
    echo "Vantrell is installed in $installed ($home)."
    echo "Start it as the DOS prompt would, through the demo's command interpreter:"
    echo "    cd '$home'"
    echo "    VANTRELL_DRIVES='C=$drive' ../COMMAND.COM /c VT"
    echo "Run $again again to upgrade it."
fi
exit "$status"
