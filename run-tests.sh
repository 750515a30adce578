#!/bin/bash
# Installs what is missing, builds every preset (native with ASan+UBSan,
# win64, win32), runs the GoogleTest programs through ctest, then every
# end-to-end script in tests/wine/ for both architectures and the segment fuzz
# run when present. Ends with one line "N passed, N failed, N skipped" and a
# non-zero exit on any failure.
#
# Works on a fresh Debian 12 machine as root without standard input.
# Screenshots and logs go to out/ (not in git).
set -u
export DEBIAN_FRONTEND=noninteractive

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$repo"
jobs=$(nproc 2>/dev/null || echo 2)
out="$repo/out"
mkdir -p "$out/logs" "$out/screenshots"
export VANTREL_SCREENSHOT_DIR="$out/screenshots"
export VANTREL_OUT_DIR="$out"
# Wine prefixes of this run's own, apart from those of scripts run by hand on
# the same machine (a script's exit ends its wineserver). Each script's Xvfb
# takes a free display by itself.
export VANTREL_WINE_ROOT="${VANTREL_WINE_ROOT:-$out/wine}"
mkdir -p "$VANTREL_WINE_ROOT"

passed=0
failed=0
skipped=0
failures=()
started=$(date +%s)

note() { printf '== %s (%ds)\n' "$*" "$(( $(date +%s) - started ))"; }
fail() { failed=$((failed + 1)); failures+=("$1"); echo "FAILED: $1"; }
pass() { passed=$((passed + 1)); echo "passed: $1"; }

# --- Packages ---------------------------------------------------------------
# Installed without recommends, so what wine64 and libwine only recommend is
# named here: "wine" holds the wine, wineserver and winepath commands,
# "fonts-wine" the Marlett font of the caption buttons. The end-to-end scripts
# read JSON with python3.
# run-demo.sh installs demo_packages alone: the x64 build, the native build
# and Wine on a virtual display.
demo_packages=(cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64 wine wine64 fonts-wine
               xvfb xdotool fonts-wqy-microhei imagemagick nlohmann-json3-dev)
packages=("${demo_packages[@]}" g++-mingw-w64-i686 clang libclang-rt-14-dev hp2xx python3)
# apt_install LOG PACKAGE...: installs them without recommends (after an
# update of the lists, and any set-up that runs first: APT_BEFORE), logging
# to out/logs/LOG; a failure is counted with its log named.
apt_install() {
    local log="$out/logs/$1" sudo=""
    shift
    [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
    note "installing $*"
    if ! { { [ -z "${APT_BEFORE:-}" ] || $sudo $APT_BEFORE </dev/null; } &&
           $sudo apt-get update -qq </dev/null &&
           $sudo apt-get install -y -qq --no-install-recommends "$@" </dev/null; } >"$log" 2>&1; then
        tail -20 "$log"
        fail "installing $* (see $log)"
    fi
}
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || apt_install apt.log "${missing[@]}"
# The 32-bit programs run under wine32, which needs the i386 architecture.
dpkg -s wine32:i386 >/dev/null 2>&1 ||
    APT_BEFORE="dpkg --add-architecture i386" apt_install apt-wine32.log wine32:i386

# --- Builds -------------------------------------------------------------------
build_preset() {
    local preset="$1"
    note "configure and build $preset"
    if ! cmake --preset "$preset" >"$out/logs/configure-$preset.log" 2>&1; then
        tail -30 "$out/logs/configure-$preset.log"
        fail "configure $preset (see out/logs/configure-$preset.log)"
        return 1
    fi
    if ! cmake --build --preset "$preset" -j "$jobs" >"$out/logs/build-$preset.log" 2>&1; then
        grep -E "error|FAILED" "$out/logs/build-$preset.log" | head -30
        fail "build $preset (see out/logs/build-$preset.log)"
        return 1
    fi
    # The Windows deliverables go to dist/<arch>/ by the install step only.
    if [ "$preset" != native ] && ! cmake --install "build/$preset" >>"$out/logs/build-$preset.log" 2>&1; then
        tail -10 "$out/logs/build-$preset.log"
        fail "install $preset (see out/logs/build-$preset.log)"
        return 1
    fi
    pass "build $preset"
}

native_ok=0
build_preset native && native_ok=1
build_preset win64
build_preset win32

# --- Native tests -------------------------------------------------------------
if [ $native_ok -eq 1 ]; then
    note "ctest (native, ASan + UBSan)"
    ctest --preset native -j "$jobs" >"$out/logs/ctest.log" 2>&1
    grep -E "^ *[0-9]+/[0-9]+ Test .*\*\*\*(Failed|Exception|Timeout|Not Run)" "$out/logs/ctest.log"
    summary=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$out/logs/ctest.log" | tail -1)
    echo "${summary:-ctest printed no summary}"
    if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        bad=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
        passed=$((passed + total - bad))
        if [ "$bad" -gt 0 ]; then
            failed=$((failed + bad))
            failures+=("$bad ctest tests (see out/logs/ctest.log)")
        fi
        [ "$total" -eq 0 ] && fail "ctest ran no test"
    else
        tail -20 "$out/logs/ctest.log"
        fail "ctest (see out/logs/ctest.log)"
    fi
fi

# --- End-to-end runs under Wine ------------------------------------------------
# Each script runs for x64 and, when a line of it says "# Architectures: x64
# x86", for x86 as well;
# the two architectures side by side (own prefixes, displays and work
# folders). VANTREL_ARCHS="x86" (or "x64") runs one architecture alone. A run
# that exits 77 could not run on this machine and counts as skipped.
archs=${VANTREL_ARCHS:-x64 x86}
wine_result() {  # NAME LOG STATUS
    if [ "$3" -eq 0 ]; then
        tail -3 "$2"
        pass "wine $1"
    elif [ "$3" -eq 77 ]; then
        tail -1 "$2"
        skipped=$((skipped + 1))
        echo "skipped: wine $1"
    else
        tail -25 "$2"
        fail "wine $1 (see $2)"
    fi
}
for script in "$repo"/tests/wine/*.sh; do
    name=$(basename "$script" .sh)
    [ "$name" = "wine-env" ] && continue
    runs=()
    for arch in $archs; do
        [ "$arch" = x64 ] || grep -q '^# Architectures: .*x86' "$script" || continue
        runs+=("$arch")
    done
    [ ${#runs[@]} -gt 0 ] || continue
    note "wine: $name (${runs[*]})"
    pids=()
    for arch in "${runs[@]}"; do
        VANTREL_ARCH=$arch timeout --kill-after=30 900 bash "$script" </dev/null \
            >"$out/logs/wine-$name-$arch.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!runs[@]}"; do
        wait "${pids[$i]}"
        wine_result "$name ${runs[$i]}" "$out/logs/wine-$name-${runs[$i]}.log" $?
    done
done

# --- Segment fuzz run -----------------------------------------------------------
if [ -f "$repo/segment/fuzz/run-ci.sh" ]; then
    # The script bounds the fuzzing itself to two minutes; its build of the
    # fuzz target comes on top. The time-out only catches a hang.
    note "segment fuzz (two minutes of fuzzing after its build)"
    if timeout --kill-after=10 900 bash "$repo/segment/fuzz/run-ci.sh" </dev/null >"$out/logs/fuzz.log" 2>&1; then
        tail -3 "$out/logs/fuzz.log"
        pass "segment fuzz"
    else
        tail -25 "$out/logs/fuzz.log"
        fail "segment fuzz (see out/logs/fuzz.log)"
    fi
fi

note "done"
for f in "${failures[@]}"; do echo "failed: $f"; done
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
