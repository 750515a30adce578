# Shared Wine environment for the end-to-end scripts. Source it, then:
#
#   wine_env_start NAME [:DISPLAY]  own prefix ${VANTREL_WINE_ROOT:-/tmp}/vantrel-wine-NAME and a
#                                 display of its own: a free one that Xvfb picks (-displayfd), or
#                                 the running display given as ":N". A bare number (the older
#                                 form) is taken as "pick a free one".
#   wine_run EXE [ARGS...]        run a Windows program with the loader of its architecture
#                                 (`wine EXE` does the same once wine_env_start has run)
#   wine_loader_for EXE           print that loader
#   wine_can_run_x86              true when this machine runs 32-bit Windows programs
#   wine_reg_import FILE 32|64    import a .reg file into that registry view and read its last
#                                 key back; wine_regedit FILE imports into the 64-bit view
#   wine_winpath LINUXPATH        print the Windows form of a Linux path
#   wine_temp_dir                 print the Linux path of the Windows user's temporary folder
#   wine_wait_exit PID [SECONDS]  wait until PID has ended (5 s by default); non-zero if it still runs
#   wine_env_stop                 end the wineserver and the Xvfb this script started; safe to
#                                 call at any time, so a script sets its EXIT trap before starting
#
# Written for CI: no stdin, may run as root, copes with a fresh machine, and is
# quick on a warm prefix (the registry file is applied again only when it changed).
# Functions return non-zero with a message on stderr instead of exiting, so a
# caller using `set -e` stops and one without can report the failure itself.
#
# Loaders: /usr/bin/wine and the wineboot, winepath and regedit commands take
# the 32-bit loader whenever wine32 is installed. That loader writes the
# 32-bit registry view, starts 64-bit programs through a start.exe wrapper,
# and cannot start at all on a kernel without 32-bit support. So every Wine
# tool here runs through the 64-bit loader, and the 32-bit loader only runs
# the 32-bit programs.
WINE_ENV_LOADER64=${VANTREL_WINE64:-/usr/lib/wine/wine64}
WINE_ENV_LOADER32=${VANTREL_WINE32:-/usr/lib/wine/wine}
[ -x "$WINE_ENV_LOADER64" ] || WINE_ENV_LOADER64=$(command -v wine64 || command -v wine || echo wine)

_wine_env_log() { printf 'wine-env: %s\n' "$*" >&2; }

# Everything Wine starts in the background (wineserver, services, explorer)
# inherits the descriptors of the command that started it. Send them to a log
# file, never to the caller's pipes, or `out=$(script)` would wait for ever.
_wine_env_logfile() { printf '%s\n' "${WINEPREFIX}.log"; }
_wine_env_bg() { "$@" </dev/null >>"$(_wine_env_logfile)" 2>&1; }
# For commands whose output we read: stderr to the log.
_wine_env_out() { "$@" </dev/null 2>>"$(_wine_env_logfile)"; }

_wine_env_display_up() {
    if command -v xdpyinfo >/dev/null 2>&1; then
        DISPLAY="$1" xdpyinfo >/dev/null 2>&1
    else
        DISPLAY="$1" xdotool getdisplaygeometry >/dev/null 2>&1
    fi
}

# The machine type of a PE file: 014c for i386, 8664 for x86_64.
_wine_env_pe_machine() {
    local at
    at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
    [ -n "$at" ] || return 1
    od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

wine_loader_for() {
    if [ -f "$1" ] && [ "$(_wine_env_pe_machine "$1")" = 014c ]; then
        printf '%s\n' "$WINE_ENV_LOADER32"
    else
        printf '%s\n' "$WINE_ENV_LOADER64"
    fi
}

wine_run() {
    local loader
    loader=$(wine_loader_for "$1")
    "$loader" "$@"
}
wine() { wine_run "$@"; }

wine_can_run_x86() {
    [ -x "$WINE_ENV_LOADER32" ] && "$WINE_ENV_LOADER32" --version >/dev/null 2>&1
}

wine_env_start() {
    local name="$1" disp="${2:-}"
    if [ -z "$name" ]; then
        _wine_env_log "usage: wine_env_start NAME [:DISPLAY]"
        return 2
    fi

    export WINEPREFIX="${VANTREL_WINE_ROOT:-/tmp}/vantrel-wine-$name"
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    _WINE_ENV_XVFB_PID=""
    _WINE_ENV_SERVER=""

    # `wine` in the script's own commands and in the programs it starts (even
    # through `exec wine`) takes the loader of the program's architecture.
    local bin="$WINEPREFIX.bin"
    mkdir -p "$bin"
    printf '#!/bin/bash\n. %q\nwine_run "$@"\n' "$_wine_repo/tests/wine/wine-env.sh" >"$bin/wine.part" &&
        chmod +x "$bin/wine.part" && mv -f "$bin/wine.part" "$bin/wine"
    case ":$PATH:" in *":$bin:"*) ;; *) export PATH="$bin:$PATH" ;; esac

    # The display first: wineboot and every GUI program need it. Xvfb picks a
    # free display itself, so no other server's lock or socket is touched.
    mkdir -p "$(dirname "$WINEPREFIX")"
    : >"$(_wine_env_logfile)"
    if [ "${disp#:}" != "$disp" ]; then
        if ! _wine_env_display_up "$disp"; then
            _wine_env_log "display $disp does not answer"
            return 1
        fi
        export DISPLAY="$disp"
    else
        local number="$WINEPREFIX.display" i
        : >"$number"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac \
            3>"$number" </dev/null >>"$(_wine_env_logfile)" 2>&1 &
        _WINE_ENV_XVFB_PID=$!
        for i in $(seq 1 100); do
            [ -s "$number" ] && break
            if ! kill -0 "$_WINE_ENV_XVFB_PID" 2>/dev/null; then
                _wine_env_log "Xvfb did not start (see $(_wine_env_logfile))"
                _WINE_ENV_XVFB_PID=""
                return 1
            fi
            sleep 0.1
        done
        disp=$(head -n 1 "$number" 2>/dev/null)
        rm -f "$number"
        if [ -z "$disp" ] || ! _wine_env_display_up ":$disp"; then
            _wine_env_log "Xvfb gave no display it answers on after 10 s"
            wine_env_stop
            return 1
        fi
        export DISPLAY=":$disp"
    fi
    _WINE_ENV_DISPLAY="${DISPLAY#:}"

    # Wine refuses a prefix owned by another user; a half-made prefix (no
    # system.reg) is made again from scratch.
    _WINE_ENV_SERVER=1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        _wine_env_log "creating prefix $WINEPREFIX"
        if ! _wine_env_bg "$WINE_ENV_LOADER64" wineboot.exe --init; then
            _wine_env_log "wineboot --init failed for $WINEPREFIX"
            wine_env_stop
            return 1
        fi
        # wineboot returns while what it started is still setting the prefix
        # up; a program started then runs several times slower for seconds,
        # enough to break a script's waits. Let all of it finish first.
        _wine_env_bg wineserver -w || true
    fi

    # A persistent server makes every later program start in a fraction of the time.
    _wine_env_bg wineserver -p || true

    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
        mkdir -p "$fonts" && cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi

    local reg="$WINEPREFIX/vantrel-base.reg"
    local want
    want=$(cat <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"SimSun"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
EOF
)
    if [ ! -f "$reg" ] || [ "$(cat "$reg")" != "$want" ]; then
        printf '%s\n' "$want" >"$reg.tmp"
        if ! wine_regedit "$reg.tmp"; then
            rm -f "$reg.tmp"
            wine_env_stop
            return 1
        fi
        printf '%s' "$want" >"$reg"
        rm -f "$reg.tmp"
    fi
    return 0
}

wine_reg_import() {
    local file="$1" view="${2:-}"
    if [ -z "${WINEPREFIX:-}" ]; then _wine_env_log "wine_reg_import: call wine_env_start first"; return 2; fi
    if [ ! -f "$file" ]; then _wine_env_log "wine_reg_import: no file $file"; return 2; fi
    case "$view" in 32|64) ;; *) _wine_env_log "wine_reg_import: view 32 or 64, not '$view'"; return 2 ;; esac
    local win key
    win=$(wine_winpath "$file") || return 1
    if ! _wine_env_bg "$WINE_ENV_LOADER64" reg.exe import "$win" "/reg:$view"; then
        _wine_env_log "reg import /reg:$view failed on $file"
        return 1
    fi
    # The import answers success even where it wrote nothing usable: read
    # the file's last key back from the same view.
    key=$(grep '^\[[^-]' "$file" | tail -n 1 | tr -d '\r')
    key=${key#[}
    key=${key%]}
    if [ -n "$key" ] && ! _wine_env_bg "$WINE_ENV_LOADER64" reg.exe query "$key" "/reg:$view"; then
        _wine_env_log "after reg import /reg:$view of $file the key $key is not there"
        return 1
    fi
    return 0
}

wine_regedit() { wine_reg_import "$1" 64; }

wine_winpath() {
    local p="$1"
    if [ -z "${WINEPREFIX:-}" ]; then _wine_env_log "wine_winpath: call wine_env_start first"; return 2; fi
    local out
    out=$(_wine_env_out "$WINE_ENV_LOADER64" winepath.exe -w "$p") || return 1
    out="${out%$'\r'}"
    [ -n "$out" ] || return 1
    printf '%s\n' "$out"
}

wine_temp_dir() {
    if [ -z "${WINEPREFIX:-}" ]; then _wine_env_log "wine_temp_dir: call wine_env_start first"; return 2; fi
    local cache="$WINEPREFIX/vantrel-temp-dir"
    if [ -s "$cache" ] && [ -d "$(cat "$cache")" ]; then
        cat "$cache"
        return 0
    fi
    local win lin
    win=$(_wine_env_out "$WINE_ENV_LOADER64" cmd.exe /c 'echo %TEMP%') || return 1
    win="${win%%$'\r'*}"
    lin=$(_wine_env_out "$WINE_ENV_LOADER64" winepath.exe -u "$win") || return 1
    lin="${lin%$'\r'}"
    lin="${lin%/}"
    # winepath answers through dosdevices/c:; give callers the plain folder.
    [ -n "$lin" ] && lin=$(readlink -m "$lin")
    [ -n "$lin" ] || { _wine_env_log "wine_temp_dir: cannot resolve %TEMP%"; return 1; }
    mkdir -p "$lin"
    printf '%s\n' "$lin" >"$cache"
    printf '%s\n' "$lin"
}

wine_wait_exit() {
    local i
    for i in $(seq 1 $(( ${2:-5} * 5 ))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    ! kill -0 "$1" 2>/dev/null
}

wine_env_stop() {
    if [ -n "${_WINE_ENV_SERVER:-}" ] && [ -n "${WINEPREFIX:-}" ]; then
        _wine_env_bg wineserver -k || true
        _wine_env_bg wineserver -w || true
        _WINE_ENV_SERVER=""
    fi
    if [ -n "${_WINE_ENV_XVFB_PID:-}" ]; then
        kill "$_WINE_ENV_XVFB_PID" 2>/dev/null || true
        wait "$_WINE_ENV_XVFB_PID" 2>/dev/null || true
        _WINE_ENV_XVFB_PID=""
    fi
    return 0
}

# --- Checks -------------------------------------------------------------------
# check DESCRIPTION COMMAND...: one line "ok" or "FAIL"; failures are counted
# in wine_failures, and wine_checks_done ends the script with them.
wine_failures=0
pass() { printf 'ok   %s\n' "$*"; }
fail() { printf 'FAIL %s\n' "$*"; wine_failures=$((wine_failures + 1)); }
check() {
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
wine_checks_done() {  # SCRIPTNAME
    if [ "$wine_failures" -eq 0 ]; then echo "$1: all checks passed"; else echo "$1: $wine_failures checks failed"; fi
    [ "$wine_failures" -eq 0 ]
}

# --- Architecture and builds ----------------------------------------------------
# Exit status of a script whose architecture cannot run on this machine.
WINE_SKIPPED=77
_wine_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

_wine_abs() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$_wine_repo/$1" ;; esac; }

# wine_arch_setup: the architecture of the programs under test, from
# VANTREL_ARCH (x64, the default, or x86). Sets wine_arch, wine_build and
# wine_preset (that architecture's Windows build), wine_view (its registry
# view, 64 or 32), wine_tools (the x64 build,
# whose window probe and stand-in programs serve both architectures) and
# wine_native (the native build). Returns WINE_SKIPPED, with a line saying
# why, when this machine cannot run the architecture's programs.
wine_arch_setup() {
    wine_arch=${VANTREL_ARCH:-x64}
    wine_tools=$(_wine_abs "${VANTREL_WIN64_BUILD:-build/win64}")
    wine_native=$(_wine_abs "${VANTREL_NATIVE_BUILD:-build/native}")
    case "$wine_arch" in
    x64) wine_build=$wine_tools; wine_preset=win64; wine_view=64 ;;
    x86)
        wine_build=$(_wine_abs "${VANTREL_WIN32_BUILD:-build/win32}"); wine_preset=win32; wine_view=32
        if ! wine_can_run_x86; then
            echo "SKIPPED: this machine cannot run 32-bit Windows programs" \
                 "($WINE_ENV_LOADER32 does not start: wine32 missing, or a kernel without 32-bit support)"
            return "$WINE_SKIPPED"
        fi
        ;;
    *) _wine_env_log "VANTREL_ARCH is x64 or x86, not '$wine_arch'"; return 2 ;;
    esac
    return 0
}

# wine_build_targets DIR PRESET TARGET...: configures DIR from PRESET when it
# has no build yet and brings the targets up to date (a no-op when they are).
wine_build_targets() {
    local dir=$1 preset=$2 log
    shift 2
    log=$(mktemp)
    mkdir -p "$dir"
    # The two architectures' scripts may run side by side and share the x64
    # and native builds: one build at a time per folder.
    if (flock 9 &&
        { [ -f "$dir/build.ninja" ] || (cd "$_wine_repo" && cmake --preset "$preset" -B "$dir"); } &&
        cmake --build "$dir" --target "$@") 9>"$dir/.wine-scripts.lock" >"$log" 2>&1; then
        rm -f "$log"
        return 0
    fi
    tail -n 20 "$log" >&2
    rm -f "$log"
    return 1
}

# wine_target_file DIR TARGET: the file that TARGET of the build in DIR makes.
wine_target_file() {
    local file
    file=$(ninja -C "$1" -t query "$2" 2>/dev/null |
           awk '/^  input:/ { inside = 1; next } /^  [a-z]/ { inside = 0 } inside { print $1 }' |
           grep -E '\.(exe|dll)$' | head -n 1)
    [ -n "$file" ] || { _wine_env_log "no file for target $2 in $1"; return 1; }
    case "$file" in /*) ;; *) file="$1/$file" ;; esac
    printf '%s\n' "$file"
}

# wine_build_table: builds the native build-table tool and exports its path
# as VANTREL_BUILD_TABLE (tools/standin-server/make-standin-reg.sh reads it).
# wine_build_field NAME COLUMN then prints one field of a build's line:
# 2 family, 3 application class, 4 second application class ("-" for none),
# 5 export-options class.
wine_build_table() {
    wine_build_targets "$wine_native" native build-table || return 1
    export VANTREL_BUILD_TABLE="$wine_native/tools/build-table/build-table"
}
wine_build_field() { "$VANTREL_BUILD_TABLE" | awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }'; }
