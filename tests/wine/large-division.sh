#!/bin/bash
# Large jobs divided by the Windows build (tools/split-check, through
# Win32Platform) under Wine, where the reader parses blocks on several
# threads and the part writers write slices ahead on several threads: every
# part file must equal, byte for byte, the native split on one thread.
# Jobs from bench/make_job: the common contour job in 8 parts, one long
# stroke through 128 bands, and values beyond 32 bits in 8 parts.
#
# Architectures: x64 x86
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"
wine_arch_setup || exit $?
trap 'wine_env_stop; rm -rf "$work"' EXIT
work=$(mktemp -d)

wine_build_targets "$wine_build" "$wine_preset" split-check || {
    echo "large-division: could not build split-check" >&2
    exit 1
}
wine_build_targets "$wine_native" native make_job segment_split || {
    echo "large-division: could not build make_job and segment_split" >&2
    exit 1
}
exe=$(wine_target_file "$wine_build" split-check) || exit 1
make_job="$wine_native/bench/make_job"
split="$wine_native/bench/segment_split"

wine_env_start "d-$wine_arch" || exit 1

# same_parts A B PARTS: f1.plt ... of both folders are equal.
same_parts() {
    local p
    for p in $(seq 1 "$3"); do
        cmp -s "$1/f$p.plt" "$2/f$p.plt" || { echo "  f$p.plt differs" >&2; return 1; }
    done
}

for job in "contour 2000000 8" "long 1000000 128" "wide 800000 8"; do
    set -- $job
    shape=$1 points=$2 parts=$3
    mkdir -p "$work/$shape/native" "$work/$shape/windows"
    "$make_job" "$work/$shape/native/MS.plt" "$points" 40000 "$shape" "$parts" >/dev/null
    cp "$work/$shape/native/MS.plt" "$work/$shape/windows/MS.plt"
    "$split" "$work/$shape/native" "$parts" 40000 -1
    folder=$(wine_winpath "$work/$shape/windows") || exit 1
    wine "$exe" "$folder" "$parts" 40000 >"$work/$shape/out.txt" 2>/dev/null </dev/null
    status=$?
    tr -d '\r' <"$work/$shape/out.txt" | sed 's/^/  /'
    check "$wine_arch: $shape job ($points points, $parts parts) divided without a message" [ $status -eq 0 ]
    check "$wine_arch: $shape job's part files equal the native split's" same_parts "$work/$shape/native" "$work/$shape/windows" "$parts"
done
wine_checks_done large-division
