#!/bin/sh
# Points the PE data directory's delay-import entry at the delay-import
# descriptor that the linker placed, so tools that read the file see the
# delay-loaded pborc70.dll and its ordinals. (ld leaves the entry empty; the
# loading itself does not need it.)
# usage: set_delay_directory.sh DLL NM
set -eu
dll=$1
nm=$2

base=$("$nm" "$dll" | awk '$3 == "___ImageBase" { print $1 }')
descriptor=$("$nm" "$dll" | awk '$3 ~ /^__DELAY_IMPORT_DESCRIPTOR_/ { print $1; exit }')
[ -n "$base" ] && [ -n "$descriptor" ] || { echo "no delay-import descriptor in $dll" >&2; exit 1; }
rva=$((0x$descriptor - 0x$base))

# e_lfanew at 0x3c; the PE32 optional header starts 24 bytes after it, its
# data directories 96 bytes further; entry 13 is the delay-import one.
lfanew=$(od -An -tu4 -j 60 -N 4 "$dll" | tr -d ' ')
entry=$((lfanew + 24 + 96 + 13 * 8))

le32() {
  v=$1
  printf "\\$(printf %03o $((v & 255)))\\$(printf %03o $(((v >> 8) & 255)))\\$(printf %03o $(((v >> 16) & 255)))\\$(printf %03o $(((v >> 24) & 255)))"
}
# The one descriptor, 32 bytes: the linker writes no terminating zero
# descriptor behind it, so the size names exactly one.
{ le32 "$rva"; le32 32; } | dd of="$dll" bs=1 seek="$entry" conv=notrunc status=none
