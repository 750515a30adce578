#!/bin/bash
# The proof that the COM binding calls what it should: for each of the seven
# builds, one scenario (tools/host-proof/Scenario.cpp) runs natively against
# the stand-in host and, through the real COM binding, as host-proof.exe under
# Wine against the stand-in COM server registered under that build's classes.
# The two operation logs, the two transcripts of values read back and the
# exported files must be identical; the interfaces asked for must be the
# build's family; in X7 and X8 the second class must be created by the full
# run and never by a run that uses only the first class.
#
# On i686 every call of the binding measures what the member removed from
# the stack against what it passed, so a slot whose argument sizes differ
# from the binding's fails the call (and so the proof) instead of running on.
#
# Usage: [VANTREL_ARCH=x86] host-proof.sh [BUILD...]   (default: all seven, x64)
# Builds (brought up to date first): host-proof.exe and standin-server.dll of
# the architecture (build/win64 or build/win32, or $VANTREL_WIN64_BUILD,
# $VANTREL_WIN32_BUILD), host-proof-native and build-table in
# $VANTREL_NATIVE_BUILD (default build/native). Prefix "h2-ARCH".
#
# Architectures: x64 x86
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
doc=$repo/tools/host-proof/proof-doc.json
. "$repo/tests/wine/wine-env.sh"
wine_arch_setup || exit $?

work=""
failures=0
trap 'wine_env_stop' EXIT

# Brings the programs up to date (a no-op when they are).
{ wine_build_targets "$wine_build" "$wine_preset" host-proof standin-server &&
  wine_build_targets "$wine_native" native host-proof-native && wine_build_table; } || {
    echo "host-proof: FAIL: could not build the proof programs" >&2
    exit 1
}
exe=$(wine_target_file "$wine_build" host-proof) &&
dll=$(wine_target_file "$wine_build" standin-server) || exit 1
runner=$wine_native/tools/host-proof/host-proof-native

wine_env_start "h2-$wine_arch" || exit 1

work=$(mktemp -d /tmp/host-proof.XXXXXX)
"$repo/tools/standin-server/make-standin-reg.sh" "$dll" "$work/standin.reg" &&
    wine_reg_import "$work/standin.reg" "$wine_view" || { echo "host-proof: FAIL: registration" >&2; exit 1; }
wintemp="$WINEPREFIX/drive_c/Temp"

# The Windows form of an absolute Linux path (Wine's drive Z: is the root).
zpath() { printf 'Z:%s' "$1" | tr / '\\'; }

fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }

family_of() { wine_build_field "$1" 2; }

# run NAME DIR DOC [--first-only]: both runs of the scenario; compares them.
run() {
    local b=$1 dir=$2 doc=$3 mode=${4:-}
    mkdir -p "$dir/root/C/Temp" "$wintemp"
    rm -f "$wintemp"/proof-*.plt
    "$runner" --doc "$doc" --root "$dir/root" --build "$b" --log "$dir/native.log" \
        --transcript "$dir/native.txt" $mode || { fail "$b native run"; return 1; }
    VANTREL_STANDIN_DOC=$(zpath "$doc") \
    VANTREL_STANDIN_LOG=$(zpath "$dir/wine.log") \
    VANTREL_STANDIN_FAMILIES=$(zpath "$dir/families") \
        wine "$exe" "$b" "$(zpath "$dir/wine.txt")" $mode </dev/null >"$dir/wine.out" 2>&1 ||
        { fail "$b Wine run: $(cat "$dir/wine.out")"; return 1; }
    cmp -s "$dir/native.log" "$dir/wine.log" ||
        fail "$b$mode operation logs differ: diff $dir/native.log $dir/wine.log"
    if ! cmp -s "$dir/native.txt" "$dir/wine.txt"; then
        fail "$b$mode transcripts differ: diff $dir/native.txt $dir/wine.txt"
        diff "$dir/native.txt" "$dir/wine.txt" | head -n 6
    fi
    for f in proof-selection.plt proof-shape.plt; do
        [ ! -e "$dir/root/C/Temp/$f" ] && [ ! -e "$wintemp/$f" ] && continue
        cmp -s "$dir/root/C/Temp/$f" "$wintemp/$f" || fail "$b$mode exported $f differs"
    done
    # No interface is asked for only when no application object was made.
    local fam
    fam=$(family_of "$b")
    if [ -e "$dir/families" ] || grep -q '"op": "Host' "$dir/wine.log"; then
        [ "$(cat "$dir/families" 2>/dev/null)" = "$fam" ] ||
            fail "$b$mode asked for interfaces of family '$(cat "$dir/families" 2>/dev/null)', not $fam"
    fi
}

builds=${*:-X3 X4 X5 X6 X7 X8 2017}
for b in $builds; do
    dir=$work/$b
    before=$failures
    run "$b" "$dir" "$doc" || continue
    entries=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$dir/wine.log")
    first=$(wine_build_field "$b" 3)
    grep -q "\"$first\"" "$dir/wine.log" || fail "$b never created its application class $first"
    second=$(wine_build_field "$b" 4)
    note="log $entries entries"
    if [ "$b" = X7 ] || [ "$b" = X8 ]; then
        grep -q "\"$second\"" "$dir/wine.log" || fail "$b full run never used the second class"
        run "$b" "$dir/first-only" "$doc" --first-only || continue
        if grep -q "\"$second\"" "$dir/first-only/wine.log"; then
            fail "$b first-class-only run created the second class"
        else
            note="$note; first-class-only run: $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$dir/first-only/wine.log") entries, second class never created"
        fi
    fi
    # A host without a document, and one that cannot be reached: every step
    # fails the same way through COM (once per interface family).
    if [ "$b" = X4 ] || [ "$b" = X7 ]; then
        for extra in no-document unreachable; do
            run "$b" "$dir/$extra" "$repo/tools/host-proof/proof-$extra.json" &&
                note="$note; $extra: $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$dir/$extra/wine.log") entries"
        done
    fi
    if [ "$failures" -eq "$before" ]; then
        echo "$b: family $(family_of "$b"), $note; native and Wine logs, transcripts and exports identical"
    else
        echo "$b: FAILED ($note)"
    fi
done

if [ "$failures" -eq 0 ]; then
    echo "host-proof: every $wine_arch build agrees ($builds)"
    rm -rf "$work"
    exit 0
fi
echo "host-proof: $failures failure(s) (work files in $work)"
exit 1
