#!/bin/sh
# An unattended fresh install and an upgrade over it, from answers files.
# Usage: examples/unattended.sh [BUILD_DIR] [DRIVE_FOLDER]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
drive=${2:-$(mktemp -d)}
if [ -n "${2:-}" ]; then
    echo "drive C: is $drive"
else
    echo "drive C: is $drive (a temporary folder: remove it when done)"
fi
mkdir -p "$drive/DOWNLOAD"
cp "$build/sample/VE170DO.EXE" "$build/sample/VE170DO.ZIP" "$drive/DOWNLOAD/"
cp "$build/tools/vtcmd" "$drive/COMMAND.COM"
export VANTRELL_DRIVES="C=$drive" COMSPEC='C:\COMMAND.COM'
cd "$drive/DOWNLOAD"
status=0
./VE170DO.EXE < "$here/fresh.answers" || status=$?
echo "fresh install: exit code $status"
[ "$status" = 0 ] || exit "$status"
./VE170DO.EXE < "$here/upgrade.answers" || status=$?
echo "upgrade: exit code $status"
ls "$drive/VT"
exit "$status"
