#!/bin/bash
# The cut output of the real programs under Wine: a real click on the cutter
# button (Image2) of Vantrel-X4 and Vantrel-2017, against the stand-in host
# COM server holding the sample document. Checks what the tool hands over:
# Config.ini's [ADVANCE] LENGTH and WIDTH, VantrelPro1.tmp beginning with its
# "DB0,0," line and going on with the stand-in's HPGL, and a stand-in
# "VantrelPro.exe" started without arguments. The same document run natively
# through standin-run must give the same host operation log and the same job
# file byte for byte. Then a slow host (the busy banner) and no host document
# (the no-document message box), each with a screenshot in out/screenshots/.
#
# Builds what is missing: dist/x64 and the x64 tools in $VANTREL_WIN64_BUILD
# (default build/win64), standin-run in $VANTREL_NATIVE_BUILD (default
# build/native). Wine prefix "o", display :13.
#
# Sourced with VANTREL_OUTPUT_FUNCTIONS_ONLY=1 it only defines its functions
# (the contour script and run-demo.sh use them).
set -u
out_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out_repo=$(cd "$out_here/../.." && pwd)
out_win64=${VANTREL_WIN64_BUILD:-$out_repo/build/win64}
out_native=${VANTREL_NATIVE_BUILD:-$out_repo/build/native}
case "$out_win64" in /*) ;; *) out_win64="$out_repo/$out_win64" ;; esac
case "$out_native" in /*) ;; *) out_native="$out_repo/$out_native" ;; esac
out_shots=${VANTREL_SCREENSHOT_DIR:-$out_repo/out/screenshots}

out_failures=0
pass() { printf 'ok   %s\n' "$*"; }
fail() { printf 'FAIL %s\n' "$*"; out_failures=$((out_failures + 1)); }
check() { # check DESCRIPTION COMMAND...
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# out_build BUILD...: the deliverables and tools the runs need, built when missing.
out_build() {
    local b targets=() files=() install=0
    for b in "$@"; do
        [ -f "$out_repo/dist/x64/Vantrel-$b.exe" ] || install=1
    done
    # dist/x64 is filled by the install step, which takes all seven.
    [ $install -eq 0 ] || targets=(Vantrel-X3 Vantrel-X4 Vantrel-X5 Vantrel-X6 Vantrel-X7 Vantrel-X8 Vantrel-2017)
    [ -f "$out_win64/tools/window-probe/window-probe.exe" ] || targets+=(window-probe)
    [ -f "$out_win64/tools/standin-program/standin-program.exe" ] || targets+=(standin-program)
    [ -f "$out_win64/tools/standin-server/standin-server.dll" ] || targets+=(standin-server)
    if [ ${#targets[@]} -gt 0 ]; then
        [ -f "$out_win64/build.ninja" ] || cmake --preset win64 -B "$out_win64" >/dev/null || return 1
        cmake --build "$out_win64" --target "${targets[@]}" >/dev/null || return 1
        [ $install -eq 0 ] || cmake --install "$out_win64" >/dev/null || return 1
    fi
    if [ ! -x "$out_native/tools/standin-run/standin-run" ]; then
        [ -f "$out_native/build.ninja" ] || cmake --preset native -B "$out_native" >/dev/null || return 1
        cmake --build "$out_native" --target standin-run >/dev/null || return 1
    fi
    for b in "$@"; do files+=("$out_repo/dist/x64/Vantrel-$b.exe"); done
    for b in "${files[@]}"; do [ -f "$b" ] || { echo "missing $b" >&2; return 1; }; done
}

# out_setup NAME DISPLAY: the Wine prefix, the stand-in server registered under
# every build's classes, and the program folder "C:\Vantrel Tool" (a blank in
# its name on purpose) holding the stand-in senders.
out_setup() {
    . "$out_repo/tests/wine/wine-env.sh"
    wine_env_start "$1" "$2" || return 1
    out_work=$(mktemp -d /tmp/vantrel-output.XXXXXX)
    "$out_repo/tools/standin-server/make-standin-reg.sh" \
        "$out_win64/tools/standin-server/standin-server.dll" "$out_work/standin.reg" &&
        wine_regedit "$out_work/standin.reg" || return 1
    out_app="$WINEPREFIX/drive_c/Vantrel Tool"
    out_app_win='C:\Vantrel Tool'
    rm -rf "$out_app"
    mkdir -p "$out_app"
    local p
    for p in VantrelPro VantrelCDR-Multi; do
        cp "$out_win64/tools/standin-program/standin-program.exe" "$out_app/$p.exe"
    done
    out_temp=$(wine_temp_dir) || return 1
    out_temp_win=$(wine_winpath "$out_temp") || return 1
    out_jobs="$out_temp/VantrelCDR-CUT-8.4.1"
    mkdir -p "$out_shots"
}

out_probe() { wine "$out_win64/tools/window-probe/window-probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
out_field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

# out_start BUILD DOC RUNDIR: a fresh work folder, then the toolbar of BUILD
# against the stand-in holding DOC. Sets out_pid, out_hwnd and the centre of
# Image2 (out_img2_x, out_img2_y). The host log goes to RUNDIR/wine-log.json,
# the senders' starts to RUNDIR/started.log.
out_start() {
    local build=$1 doc=$2 dir=$3 info="" main img2 l t r b
    mkdir -p "$dir"
    rm -rf "$out_jobs"
    rm -f "$out_app"/Vantrel-*.exe
    cp "$out_repo/dist/x64/Vantrel-$build.exe" "$out_app/"
    : >"$dir/started.log"
    (cd "$out_app" &&
        VANTREL_STANDIN_DOC=$(wine_winpath "$doc") \
        VANTREL_STANDIN_LOG=$(wine_winpath "$dir")'\wine-log.json' \
        VANTREL_STARTED_LOG=$(wine_winpath "$dir")'\started.log' \
        exec wine "$out_app/Vantrel-$build.exe" >/dev/null 2>&1) &
    out_pid=$!
    for _ in $(seq 1 75); do
        info=$(out_probe windows VantrelToolbar)
        grep -q 'class=VantrelToolbar .*visible=1' <<<"$info" && break
        sleep 0.2
    done
    main=$(grep 'class=VantrelToolbar ' <<<"$info")
    [ -n "$main" ] || { fail "Vantrel-$build: the toolbar window appears"; return 1; }
    out_hwnd=$(out_field hwnd "$main")
    img2=$(grep '^child id=102 ' <<<"$info")
    IFS=, read -r l t r b <<<"$(out_field rect "$img2")"
    out_img2_x=$(( (l + r) / 2 )); out_img2_y=$(( (t + b) / 2 ))
}

out_click_image2() { xdotool mousemove "$out_img2_x" "$out_img2_y" click 1; }

# out_wait_for FILE PATTERN SECONDS: until a line of FILE matches.
out_wait_for() {
    local i
    for i in $(seq 1 $(( $3 * 5 ))); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}

# out_message_box: the line of a visible message box of the tool, if any.
out_message_box() { out_probe windows VantrelToolbar | grep '^window .*class=#32770 .*visible=1'; }

# out_stop: closes any message box, then the toolbar; kills it as a last resort.
out_stop() {
    local box
    box=$(out_message_box)
    [ -n "$box" ] && out_probe command "$(out_field hwnd "$box")" 2 >/dev/null && sleep 0.5
    out_probe close "$out_hwnd" >/dev/null
    wine_wait_exit "$out_pid"
    kill "$out_pid" 2>/dev/null
    wait "$out_pid" 2>/dev/null
    return 0
}

# out_native BUILD DOC RUNDIR PROCEDURE: the same document through standin-run,
# with the same temporary path and program folder as under Wine. The drives
# are RUNDIR/root; the report is RUNDIR/native.json.
out_native() {
    local dir=$3
    rm -rf "$dir/root"
    mkdir -p "$dir/root/C/Vantrel Tool"
    cp "$out_app"/VantrelPro.exe "$out_app"/VantrelCDR-Multi.exe "$dir/root/C/Vantrel Tool/"
    "$out_native/tools/standin-run/standin-run" --doc "$2" --root "$dir/root" \
        --temp "$out_temp_win\\" --app-dir "$out_app_win" --build "$1" "$4" >"$dir/native.json"
}

# out_native_file RUNDIR NAME: the Linux path of a work-folder file of the native run.
out_native_file() {
    local rel=${out_temp_win#?:\\}
    printf '%s/root/C/%s/VantrelCDR-CUT-8.4.1/%s' "$1" "${rel//\\//}" "$2"
}

# out_same_log RUNDIR: the Wine run's host log equals the native run's.
out_same_log() {
    python3 - "$1/native.json" "$1/wine-log.json" <<'PY'
import json, sys
native = json.load(open(sys.argv[1], encoding="utf-8"))["log"]
wine = json.load(open(sys.argv[2], encoding="utf-8"))
if native != wine:
    for i, (a, b) in enumerate(zip(native, wine)):
        if a != b:
            print(f"  first difference at entry {i}: native {a} / wine {b}")
            break
    else:
        print(f"  native log {len(native)} entries, wine log {len(wine)}")
    sys.exit(1)
PY
}

# out_ini FILE SECTION KEY: a value of a profile file (CR LF lines).
out_ini() {
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '
        tolower($0) == tolower(s) { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && index(tolower($0), tolower(k) "=") == 1 { print substr($0, length(k) + 2); exit }'
}

# out_started_plain RUNDIR PROGRAM: PROGRAM was started by its full quoted
# path and nothing else on its command line.
out_started_plain() {
    grep -q "^$2"$'\t''"C:\\Vantrel Tool\\'"$2"'" *$' "$1/started.log"
}

[ "${VANTREL_OUTPUT_FUNCTIONS_ONLY:-}" = 1 ] && return 0

# ---------------------------------------------------------------------------
builds="X4 2017"
sample="$out_repo/samples/sample-document.json"
out_build $builds || { echo "cut-output: could not build what the runs need" >&2; exit 2; }
out_setup o 13 || { echo "cut-output: Wine set-up failed" >&2; exit 2; }
trap 'kill "${out_pid:-}" 2>/dev/null; wine_env_stop; rm -rf "$out_work"' EXIT

# Variants of the sample: a slow host, and a host without a document.
python3 - "$sample" "$out_work" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
json.dump(dict(doc, delayMs=120), open(sys.argv[2] + "/slow.json", "w"))
json.dump({"document": False}, open(sys.argv[2] + "/no-document.json", "w"))
PY

for b in $builds; do
    echo "== Vantrel-$b: a click on Image2 with the sample document"
    dir="$out_work/$b-cut"
    out_start "$b" "$sample" "$dir" || continue
    out_click_image2
    out_wait_for "$dir/started.log" '^VantrelPro.exe' 20 ||
        fail "Vantrel-$b: no start of VantrelPro.exe seen"
    sleep 0.5
    import -window root "$out_shots/cut-output-$b-done.png"
    out_stop
    cat "$dir/started.log"

    job="$out_jobs/VantrelPro1.tmp"
    ini="$out_jobs/Config.ini"
    check "Vantrel-$b: [ADVANCE] LENGTH=1890 (47.25 mm)" test "$(out_ini "$ini" ADVANCE LENGTH)" = 1890
    check "Vantrel-$b: [ADVANCE] WIDTH=3195 (79.875 mm)" test "$(out_ini "$ini" ADVANCE WIDTH)" = 3195
    check "Vantrel-$b: VantrelPro1.tmp begins with DB0,0,3405,220; CR LF" \
        test "$(head -c 17 "$job" | od -An -c | tr -s ' ')" = "$(printf 'DB0,0,3405,220;\r\n' | od -An -c | tr -s ' ')"
    check "Vantrel-$b: the job goes on with the stand-in's HPGL" grep -q 'PD' "$job"
    check "Vantrel-$b: VantrelPro.exe started once, by its path alone" out_started_plain "$dir" VantrelPro.exe
    check "Vantrel-$b: nothing else started" test "$(wc -l <"$dir/started.log")" -eq 1
    head -c 120 "$job"; echo " ..."

    cp "$job" "$dir/wine-job.tmp"
    if out_native "$b" "$sample" "$dir" RunCutOutput; then
        check "Vantrel-$b: the same host operations as the native run ($(python3 -c 'import json,sys;print(len(json.load(open(sys.argv[1]))))' "$dir/wine-log.json") calls)" out_same_log "$dir"
        check "Vantrel-$b: the job file is byte for byte the native run's" cmp -s "$dir/wine-job.tmp" "$(out_native_file "$dir" VantrelPro1.tmp)"
    else
        fail "Vantrel-$b: the native run"
    fi

    echo "== Vantrel-$b: a slow host shows the busy banner"
    dir="$out_work/$b-slow"
    out_start "$b" "$out_work/slow.json" "$dir" || continue
    out_click_image2
    sleep 2.5
    import -window root "$out_shots/cut-output-$b-busy.png"
    out_wait_for "$dir/started.log" '^VantrelPro.exe' 60 ||
        fail "Vantrel-$b: the slow run never reached the sender"
    info=$(out_probe windows VantrelToolbar)
    check "Vantrel-$b: after the run the banner is hidden and Image2 shown again" \
        grep -q '^child id=107 .*visible=0' <<<"$info"
    check "Vantrel-$b: Image2 shown and enabled" grep -q '^child id=102 .*visible=1 enabled=1' <<<"$info"
    out_stop
    pass "Vantrel-$b: busy banner screenshot $out_shots/cut-output-$b-busy.png"

    echo "== Vantrel-$b: no host document"
    dir="$out_work/$b-nodoc"
    out_start "$b" "$out_work/no-document.json" "$dir" || continue
    out_click_image2
    box=""
    for _ in $(seq 1 25); do box=$(out_message_box); [ -n "$box" ] && break; sleep 0.2; done
    check "Vantrel-$b: a message box titled VantrelCDR appears" grep -q 'title="VantrelCDR"' <<<"$box"
    import -window root "$out_shots/cut-output-$b-no-document.png"
    out_stop
    check "Vantrel-$b: no job file written" test ! -e "$out_jobs/VantrelPro1.tmp"
    check "Vantrel-$b: no key written" test -z "$(out_ini "$out_jobs/Config.ini" ADVANCE LENGTH)"
    check "Vantrel-$b: nothing started" test ! -s "$dir/started.log"
    check "Vantrel-$b: the host was asked for the selection and nothing more" \
        python3 -c 'import json,sys; ops=[e["op"] for e in json.load(open(sys.argv[1]))]; sys.exit(ops != ["CoCreateInstance","HostApplication.SelectionRange"])' "$dir/wine-log.json"
done

echo "screenshots: $(ls "$out_shots"/cut-output-*.png | tr '\n' ' ')"
[ "$out_failures" -eq 0 ] && echo "cut-output.sh: all checks passed" || echo "cut-output.sh: $out_failures checks failed"
[ "$out_failures" -eq 0 ]
