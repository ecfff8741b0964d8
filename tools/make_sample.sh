#!/bin/sh
# Builds the sample release: the eighteen sample files, the release file
# packed behind the installer image, and the stamped distribution archive.
#
#   make_sample.sh IMAGE VTSAMPLE VTPACK VTSTAMP OUTDIR
#
# The same inputs give the same bytes: fixed member times, no extra fields.
set -eu
. "$(dirname "$0")/cli.sh"
cli_args 5 5 -- "$@"
image=$1 vtsample=$2 vtpack=$3 vtstamp=$4 out=$5

# zip records local time: pin the zone so the archive does not depend on it.
TZ=UTC
export TZ

# A failed run leaves no outputs, so the next build makes them again.
trap 'rm -f "$out/VE170DO.EXE" "$out/VE170DO.ZIP"' EXIT
mkdir -p "$out"
rm -rf "$out/files" "$out/zip" "$out/VE170DO.EXE" "$out/VE170DO.ZIP"
"$vtsample" "$out/files"

set --
for name in $("$vtpack" names); do
    set -- "$@" "$out/files/$name"
done
"$vtpack" pack "$image" "$out/VE170DO.EXE" "$@"
"$vtpack" inspect "$out/VE170DO.EXE" >/dev/null

mkdir "$out/zip"
cp "$out/VE170DO.EXE" "$out/zip/VE170DO.EXE"
cat > "$out/zip/READ.ME" <<'TEXT'
VE170DO.ZIP -- Vantrell 1.70 for DOS, SAMPLE release

This archive holds a sample release: the real installer program with a
sample package behind it, made for trying the installation out.

  1. Unpack VE170DO.EXE into a folder of its own, e.g. C:\DOWNLOAD.
  2. Keep this archive beside it, so the installer can test it.
  3. Run VE170DO from that folder and follow the pages.

The installed files are samples: VT starts a script that says so.
TEXT
sed 's/$/\r/' "$out/zip/READ.ME" > "$out/zip/READ.ME.crlf"
mv "$out/zip/READ.ME.crlf" "$out/zip/READ.ME"
chmod 0755 "$out/zip/VE170DO.EXE"
chmod 0644 "$out/zip/READ.ME"
touch -t 199912150800 "$out/zip/VE170DO.EXE" "$out/zip/READ.ME"

rm -f "$out/VE170DO.ZIP"
(cd "$out/zip" && zip -q -9 -X -j ../VE170DO.ZIP READ.ME VE170DO.EXE)
rm -rf "$out/zip"
"$vtstamp" stamp "$out/VE170DO.ZIP"
"$vtstamp" verify "$out/VE170DO.ZIP" >/dev/null
trap - EXIT
