#!/bin/sh
# Drops the section header table from the installer image, and everything the
# loader does not load after the last segment. Running it takes only the
# program headers; the headers are for linkers and debuggers, and the image
# must end before the release directory.
#
#   trim_image.sh IMAGE      (a 64-bit little-endian ELF file)
set -eu
image=$1
number() {   # number OFFSET BYTES: an unsigned little-endian field
    od -An -t u"$2" -j "$1" -N "$2" "$image" | tr -d ' '
}
[ "$(od -An -c -j 1 -N 3 "$image" | tr -d ' ')" = ELF ] || { echo "trim_image.sh: $image is not ELF" >&2; exit 1; }
phoff=$(number 32 8)
phentsize=$(number 54 2)
phnum=$(number 56 2)
end=$((phoff + phentsize * phnum))
i=0
while [ "$i" -lt "$phnum" ]; do
    at=$((phoff + i * phentsize))
    last=$(($(number $((at + 8)) 8) + $(number $((at + 32)) 8)))
    [ "$last" -gt "$end" ] && end=$last
    i=$((i + 1))
done
truncate -s "$end" "$image"
# e_shoff, then e_shnum and e_shstrndx: no section headers.
printf '\000\000\000\000\000\000\000\000' | dd of="$image" bs=1 seek=40 conv=notrunc status=none
printf '\000\000\000\000' | dd of="$image" bs=1 seek=60 conv=notrunc status=none
