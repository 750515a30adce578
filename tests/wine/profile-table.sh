#!/bin/bash
# The profile-file case table (tests/platform/ProfileCases.h) against the
# real kernel32 under Wine, the 64-bit one or, with VANTREL_ARCH=x86, the
# 32-bit one: the same rows the native stand-in passes in platform_tests.
# Builds profile-check of that architecture first (build/win64 or build/win32).
#
# Architectures: x64 x86
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"
wine_arch_setup || exit $?
trap wine_env_stop EXIT

wine_build_targets "$wine_build" "$wine_preset" profile-check || {
    echo "profile-table: could not build profile-check" >&2
    exit 1
}
exe=$(wine_target_file "$wine_build" profile-check) || exit 1

wine_env_start "b-$wine_arch" || exit 1

echo "profile-table: $wine_arch kernel32 of $("$WINE_ENV_LOADER64" --version 2>/dev/null) against the case table"
out=$(cd "$(dirname "$exe")" && wine "$exe" 2>/dev/null </dev/null)
status=$?
printf '%s\n' "$out" | tr -d '\r'
if [ $status -ne 0 ]; then
    echo "profile-table: FAILED (exit $status)"
    exit 1
fi
echo "profile-table: every row agrees with the $wine_arch kernel32"
exit 0
