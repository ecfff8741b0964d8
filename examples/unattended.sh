#!/bin/sh
# An unattended fresh install and an upgrade over it, from answers files.
#
#   examples/unattended.sh [BUILD_DIR] [DRIVE_FOLDER]
#
# DRIVE_FOLDER becomes drive C: and is kept; without it a temporary folder is
# used and removed at the end. The set-up is the one a DOS machine would have:
#   C:\DOWNLOAD\VE170DO.EXE and VE170DO.ZIP   the release and its archive
#   C:\COMMAND.COM                            the command interpreter (COMSPEC)
#                                             that runs the export and PKZIP:
#                                             here tools/vtcmd, the host's one
set -eu
. "$(dirname "$0")/../tools/cli.sh"
cli_args 0 2 -- "$@"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
for f in "$build/sample/VE170DO.EXE" "$build/sample/VE170DO.ZIP" "$build/tools/vtcmd"; do
    if [ ! -f "$f" ]; then
        echo "unattended.sh: $f is missing; build first (make build)" >&2
        exit 1
    fi
done
if [ -n "${2:-}" ]; then
    mkdir -p "$2"
    drive=$(cd "$2" && pwd -P)
    echo "drive C: is $drive"
else
    drive=$(mktemp -d "${TMPDIR:-/tmp}/vantrell-C.XXXXXX")
    trap 'rm -rf "$drive"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    echo "drive C: is $drive (a temporary folder, removed at the end)"
fi
mkdir -p "$drive/DOWNLOAD"
cp "$build/sample/VE170DO.EXE" "$build/sample/VE170DO.ZIP" "$drive/DOWNLOAD/"
chmod u+w,a+x "$drive/DOWNLOAD/VE170DO.EXE"
cp "$build/tools/vtcmd" "$drive/COMMAND.COM"
VANTRELL_DRIVES="C=$drive"
COMSPEC='C:\COMMAND.COM'
export VANTRELL_DRIVES COMSPEC
cd "$drive/DOWNLOAD"
status=0
./VE170DO.EXE < "$here/fresh.answers" || status=$?
echo "fresh install: exit code $status"
[ "$status" = 0 ] || exit "$status"
./VE170DO.EXE < "$here/upgrade.answers" || status=$?
echo "upgrade: exit code $status"
ls "$drive/VT"
exit "$status"
