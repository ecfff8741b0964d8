#!/bin/sh
# Installs what building and testing need, on a Debian machine. As root it
# uses apt-get; otherwise it names the packages that are missing.
set -e
PACKAGES="cmake g++ make libgtest-dev libgmock-dev zip unzip tmux python3 xxd"
for list in tools/dos/ci-packages.txt tools/fuzz-packages.txt; do
    [ -f "$list" ] && PACKAGES="$PACKAGES $(cat "$list")"
done
missing=""
for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q $missing
else
    echo "missing packages:$missing" >&2
    echo "install them with: sudo apt-get install -y$missing" >&2
    exit 1
fi
