#!/bin/sh
# Writes a .reg file that registers the stand-in COM server for every
# deliverable's application classes and export-options class.
#
#   make-standin-reg.sh SERVER_DLL OUT.reg
#
# SERVER_DLL is the Linux path of standin-server.dll; the registration names
# it by its Wine drive Z: path. The class identifiers come from the native
# build-table tool, $VANTREL_BUILD_TABLE (default
# build/native/tools/build-table/build-table). Import the file into the view
# of the server's architecture: `reg import OUT.reg /reg:64` for the x64
# server, /reg:32 for the x86 one (wine_reg_import of tests/wine/wine-env.sh
# does it and reads the key back). Wine ignores per-user class
# registrations, so this goes to HKEY_CLASSES_ROOT.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: make-standin-reg.sh SERVER_DLL OUT.reg" >&2
    exit 2
fi
dll=$(realpath "$1")
out=$2
[ -f "$dll" ] || { echo "make-standin-reg.sh: no such file: $dll" >&2; exit 1; }
here=$(dirname "$(realpath "$0")")
table=${VANTREL_BUILD_TABLE:-$here/../../build/native/tools/build-table/build-table}
[ -x "$table" ] || { echo "make-standin-reg.sh: no build-table tool at $table (build the native target build-table)" >&2; exit 1; }
# The class identifiers are the ones the build table names, in its order.
ids=$("$table" | awk -F'\t' '{ print $3; print $4; print $5 }' | grep -v '^-$' | awk '!seen[$0]++')
[ -n "$ids" ] || { echo "make-standin-reg.sh: no class identifiers from $table" >&2; exit 1; }
# Z:\ is the Linux root; a .reg string doubles its backslashes.
winpath=$(printf 'Z:%s' "$dll" | sed 's#"#\\"#g; s#/#\\\\#g')
{
    printf 'REGEDIT4\n'
    for id in $ids; do
        printf '\n[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\n' "$id"
        printf '@="%s"\n' "$winpath"
        printf '"ThreadingModel"="Apartment"\n'
    done
} > "$out.part"
mv "$out.part" "$out"
