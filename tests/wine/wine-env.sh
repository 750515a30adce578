# Shared Wine environment for the end-to-end scripts. Source it, then:
#
#   wine_env_start NAME DISPLAY   own prefix ${VANTREL_WINE_ROOT:-/tmp}/vantrel-wine-NAME, Xvfb on
#                                 :DISPLAY (plus ${VANTREL_DISPLAY_OFFSET:-0}, so that a whole test
#                                 run can keep clear of the displays the developers use)
#   wine_regedit FILE             apply a .reg file silently
#   wine_winpath LINUXPATH        print the Windows form of a Linux path
#   wine_temp_dir                 print the Linux path of the Windows user's temporary folder
#   wine_wait_exit PID [SECONDS]  wait until PID has ended (5 s by default); non-zero if it still runs
#   wine_env_stop                 end the wineserver and the Xvfb this script started
#
# Written for CI: no stdin, may run as root, copes with a fresh machine, and is
# quick on a warm prefix (the registry file is applied again only when it changed).
# Functions return non-zero with a message on stderr instead of exiting, so a
# caller using `set -e` stops and one without can report the failure itself.

_wine_env_log() { printf 'wine-env: %s\n' "$*" >&2; }

# Everything Wine starts in the background (wineserver, services, explorer)
# inherits the descriptors of the command that started it. Send them to a log
# file, never to the caller's pipes, or `out=$(script)` would wait for ever.
_wine_env_logfile() { printf '%s\n' "${WINEPREFIX}.log"; }
_wine_env_bg() { "$@" </dev/null >>"$(_wine_env_logfile)" 2>&1; }
# For commands whose output we read: stderr to the log (wine32 warnings live there).
_wine_env_out() { "$@" </dev/null 2>>"$(_wine_env_logfile)"; }

_wine_env_xvfb_up() {
    local n="$1"
    [ -S "/tmp/.X11-unix/X$n" ] || return 1
    # A socket left over from a killed server does not answer.
    if command -v xdpyinfo >/dev/null 2>&1; then
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1
    else
        DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1
    fi
}

wine_env_start() {
    local name="$1" disp="$2"
    if [ -z "$name" ] || [ -z "$disp" ]; then
        _wine_env_log "usage: wine_env_start NAME DISPLAY"
        return 2
    fi
    disp="${disp#:}"
    disp=$((disp + ${VANTREL_DISPLAY_OFFSET:-0}))

    export WINEPREFIX="${VANTREL_WINE_ROOT:-/tmp}/vantrel-wine-$name"
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    export DISPLAY=":$disp"
    _WINE_ENV_DISPLAY="$disp"
    _WINE_ENV_XVFB_PID=""

    # Xvfb first: wineboot and every GUI program need the display.
    mkdir -p "$(dirname "$WINEPREFIX")"
    : >"$(_wine_env_logfile)"
    if ! _wine_env_xvfb_up "$disp"; then
        rm -f "/tmp/.X$disp-lock" "/tmp/.X11-unix/X$disp" 2>/dev/null
        Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -ac </dev/null >>"$(_wine_env_logfile)" 2>&1 &
        _WINE_ENV_XVFB_PID=$!
        local i
        for i in $(seq 1 100); do
            _wine_env_xvfb_up "$disp" && break
            if ! kill -0 "$_WINE_ENV_XVFB_PID" 2>/dev/null; then
                _wine_env_log "Xvfb :$disp did not start (see $(_wine_env_logfile))"
                _WINE_ENV_XVFB_PID=""
                return 1
            fi
            sleep 0.1
        done
        if ! _wine_env_xvfb_up "$disp"; then
            _wine_env_log "Xvfb :$disp not answering after 10 s"
            return 1
        fi
    fi

    # Wine refuses a prefix owned by another user; a half-made prefix (no
    # system.reg) is made again from scratch.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        _wine_env_log "creating prefix $WINEPREFIX"
        if ! _wine_env_bg wineboot --init; then
            _wine_env_log "wineboot --init failed for $WINEPREFIX"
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
            return 1
        fi
        printf '%s' "$want" >"$reg"
        rm -f "$reg.tmp"
    fi
    return 0
}

wine_regedit() {
    local file="$1"
    if [ -z "${WINEPREFIX:-}" ]; then _wine_env_log "wine_regedit: call wine_env_start first"; return 2; fi
    if [ ! -f "$file" ]; then _wine_env_log "wine_regedit: no file $file"; return 2; fi
    local win
    win=$(wine_winpath "$file") || return 1
    if ! _wine_env_bg wine regedit /s "$win"; then
        _wine_env_log "regedit failed on $file"
        return 1
    fi
    # regedit returns before the server has written the hive; later programs
    # read it through the same server, so nothing more is needed here.
    return 0
}

wine_winpath() {
    local p="$1"
    if [ -z "${WINEPREFIX:-}" ]; then _wine_env_log "wine_winpath: call wine_env_start first"; return 2; fi
    local out
    out=$(_wine_env_out winepath -w "$p") || return 1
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
    win=$(_wine_env_out wine cmd /c 'echo %TEMP%') || return 1
    win="${win%%$'\r'*}"
    lin=$(_wine_env_out winepath -u "$win") || return 1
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
    if [ -n "${WINEPREFIX:-}" ]; then
        _wine_env_bg wineserver -k || true
        _wine_env_bg wineserver -w || true
    fi
    if [ -n "${_WINE_ENV_XVFB_PID:-}" ]; then
        kill "$_WINE_ENV_XVFB_PID" 2>/dev/null || true
        wait "$_WINE_ENV_XVFB_PID" 2>/dev/null || true
        _WINE_ENV_XVFB_PID=""
    fi
    return 0
}
