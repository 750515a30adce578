#!/bin/bash
# The profile-file case table (tests/platform/ProfileCases.h) against the
# real kernel32 under Wine: the same rows the native stand-in passes in
# platform_tests. Needs the win64 build (run-tests.sh makes it).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build="${VANTREL_WIN64_BUILD:-$repo/build/win64}"
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
exe="$build/tools/profile-check/profile-check.exe"

if [ ! -f "$exe" ]; then
    echo "profile-table: $exe is missing; build the win64 preset first" >&2
    exit 1
fi

. "$here/wine-env.sh"
wine_env_start b 14 || exit 1
trap wine_env_stop EXIT

echo "profile-table: kernel32 of $(wine --version 2>/dev/null) against the case table"
out=$(cd "$build" && wine "$(wine_winpath "$exe")" 2>/dev/null </dev/null)
status=$?
printf '%s\n' "$out" | tr -d '\r'
if [ $status -ne 0 ]; then
    echo "profile-table: FAILED (exit $status)"
    exit 1
fi
echo "profile-table: every row agrees with kernel32"
exit 0
