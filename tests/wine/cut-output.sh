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
# Builds what it runs: the programs of the architecture VANTREL_ARCH (x64 by
# default, or x86) and that architecture's stand-in server, the x64 window
# probe and stand-in programs, standin-run and build-table natively (the
# build folders: wine_arch_setup in wine-env.sh). Wine prefix "o-ARCH".
#
# Sourced with VANTREL_OUTPUT_FUNCTIONS_ONLY=1 it only defines its functions
# (the contour script and run-demo.sh use them).
#
# Architectures: x64 x86
set -u
out_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out_repo=$(cd "$out_here/../.." && pwd)
out_shots=${VANTREL_SCREENSHOT_DIR:-$out_repo/out/screenshots}
. "$out_repo/tests/wine/wine-env.sh"
out_work=""
out_pid=""

# out_build BUILD...: brings the programs and tools of the runs up to date
# (call wine_arch_setup first); out_exe BUILD then prints a program's file.
out_build() {
    local b targets=()
    for b in "$@"; do targets+=("Vantrel-$b"); done
    wine_build_targets "$wine_build" "$wine_preset" "${targets[@]}" standin-server &&
        wine_build_targets "$wine_tools" win64 window-probe standin-program &&
        wine_build_targets "$wine_native" native standin-run && wine_build_table || return 1
    out_probe_exe=$(wine_target_file "$wine_tools" window-probe) &&
        out_program=$(wine_target_file "$wine_tools" standin-program) &&
        out_server=$(wine_target_file "$wine_build" standin-server)
}
out_exe() { wine_target_file "$wine_build" "Vantrel-$1"; }

# out_cleanup: for the EXIT trap, which a script sets before it starts anything.
out_cleanup() {
    [ -n "$out_pid" ] && kill "$out_pid" 2>/dev/null
    wine_env_stop
    [ -n "$out_work" ] && rm -rf "$out_work"
}

# out_setup NAME [:DISPLAY]: the Wine prefix, the stand-in server registered
# under every build's classes in the architecture's registry view, and the
# program folder "C:\Vantrel Tool" (a blank in its name on purpose) holding
# the stand-in senders.
out_setup() {
    wine_env_start "$@" || return 1
    out_work=$(mktemp -d /tmp/vantrel-output.XXXXXX)
    "$out_repo/tools/standin-server/make-standin-reg.sh" "$out_server" "$out_work/standin.reg" &&
        wine_reg_import "$out_work/standin.reg" "$wine_view" || return 1
    out_app="$WINEPREFIX/drive_c/Vantrel Tool"
    out_app_win='C:\Vantrel Tool'
    rm -rf "$out_app"
    mkdir -p "$out_app"
    local p
    for p in VantrelPro VantrelCDR-Multi; do
        cp "$out_program" "$out_app/$p.exe"
    done
    out_temp=$(wine_temp_dir) || return 1
    out_temp_win=$(wine_winpath "$out_temp") || return 1
    out_jobs="$out_temp/VantrelCDR-CUT-8.4.1"
    mkdir -p "$out_shots"
}

out_probe() { wine "$out_probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
out_field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

# out_start BUILD DOC RUNDIR: a fresh work folder, then the toolbar of BUILD
# against the stand-in holding DOC. Sets out_pid, out_hwnd and the centre of
# Image2 (out_img2_x, out_img2_y). The host log goes to RUNDIR/wine-log.json,
# the senders' starts to RUNDIR/started.log.
out_start() {
    local build=$1 doc=$2 dir=$3 info="" main img2 l t r b exe
    mkdir -p "$dir"
    rm -rf "$out_jobs"
    rm -f "$out_app"/Vantrel-*.exe
    exe=$(out_exe "$build") && cp "$exe" "$out_app/" || { fail "Vantrel-$build: no program"; return 1; }
    : >"$dir/started.log"
    (cd "$out_app" &&
        VANTREL_STANDIN_DOC=$(wine_winpath "$doc") \
        VANTREL_STANDIN_LOG=$(wine_winpath "$dir")'\wine-log.json' \
        VANTREL_STARTED_LOG=$(wine_winpath "$dir")'\started.log' \
        exec "$(wine_loader_for "$exe")" "$out_app/Vantrel-$build.exe" >/dev/null 2>&1) &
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
    "$wine_native/tools/standin-run/standin-run" --doc "$2" --root "$dir/root" \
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
wine_arch_setup || exit $?
trap out_cleanup EXIT
out_build $builds || { echo "cut-output: could not build what the runs need" >&2; exit 2; }
out_setup "o-$wine_arch" || { echo "cut-output: Wine set-up failed" >&2; exit 2; }
shot="$out_shots/cut-output-$wine_arch"

# Variants of the sample: a slow host, a host without a document, and the
# worked example's heights (bottom -0.51 and top 19.99 mm: 20.5 mm, whose
# LENGTH is 820 only when every step rounds to double).
python3 - "$sample" "$out_work" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
json.dump(dict(doc, delayMs=120), open(sys.argv[2] + "/slow.json", "w"))
json.dump({"document": False}, open(sys.argv[2] + "/no-document.json", "w"))
json.dump({"layers": [{"name": "Artwork", "output": True, "shapes": [
              {"name": "Tag", "selected": True, "paths": [[[-2.5, -0.51], [7.53, 19.99], [-2.5, 19.99]]]}]}],
           "activeShape": "Tag"}, open(sys.argv[2] + "/worked.json", "w"))
PY

# cut_run BUILD DOC DIR: a click on Image2 under Wine until the sender starts,
# a screenshot, then the same document natively; the host operations and the
# job file must be the native run's.
cut_run() {
    local b=$1 doc=$2
    dir=$3
    out_start "$b" "$doc" "$dir" || return 1
    out_click_image2
    out_wait_for "$dir/started.log" '^VantrelPro.exe' 20 ||
        fail "Vantrel-$b: no start of VantrelPro.exe seen"
    sleep 0.5
    import -window root "$shot-$(basename "$dir").png"
    out_stop
    cat "$dir/started.log"
    job="$out_jobs/VantrelPro1.tmp"
    ini="$out_jobs/Config.ini"
    cp "$job" "$dir/wine-job.tmp"
    if out_native "$b" "$doc" "$dir" RunCutOutput; then
        check "Vantrel-$b: the same host operations as the native run ($(python3 -c 'import json,sys;print(len(json.load(open(sys.argv[1]))))' "$dir/wine-log.json") calls)" out_same_log "$dir"
        check "Vantrel-$b: the job file is byte for byte the native run's" cmp -s "$dir/wine-job.tmp" "$(out_native_file "$dir" VantrelPro1.tmp)"
        local key
        for key in LENGTH WIDTH; do
            check "Vantrel-$b: [ADVANCE] $key is the native run's" \
                test "$(out_ini "$ini" ADVANCE $key)" = "$(out_ini "$(out_native_file "$dir" Config.ini)" ADVANCE $key)"
        done
    else
        fail "Vantrel-$b: the native run"
    fi
}

for b in $builds; do
    echo "== Vantrel-$b ($wine_arch): a click on Image2 with the sample document"
    cut_run "$b" "$sample" "$out_work/$b-done" || continue
    check "Vantrel-$b: [ADVANCE] LENGTH=1890 (47.25 mm)" test "$(out_ini "$ini" ADVANCE LENGTH)" = 1890
    check "Vantrel-$b: [ADVANCE] WIDTH=3195 (79.875 mm)" test "$(out_ini "$ini" ADVANCE WIDTH)" = 3195
    check "Vantrel-$b: VantrelPro1.tmp begins with DB0,0,3405,220; CR LF" \
        test "$(head -c 17 "$job" | od -An -c | tr -s ' ')" = "$(printf 'DB0,0,3405,220;\r\n' | od -An -c | tr -s ' ')"
    check "Vantrel-$b: the job goes on with the stand-in's HPGL" grep -q 'PD' "$job"
    check "Vantrel-$b: VantrelPro.exe started once, by its path alone" out_started_plain "$dir" VantrelPro.exe
    check "Vantrel-$b: nothing else started" test "$(wc -l <"$dir/started.log")" -eq 1
    head -c 120 "$job"; echo " ..."

    echo "== Vantrel-$b ($wine_arch): a selection from -0.51 to 19.99 mm"
    if cut_run "$b" "$out_work/worked.json" "$out_work/$b-worked"; then
        check "Vantrel-$b: [ADVANCE] LENGTH=820 (20.5 mm computed in double precision)" \
            test "$(out_ini "$ini" ADVANCE LENGTH)" = 820
    fi

    echo "== Vantrel-$b: a slow host shows the busy banner"
    dir="$out_work/$b-slow"
    out_start "$b" "$out_work/slow.json" "$dir" || continue
    out_click_image2
    busy=""
    for _ in $(seq 1 25); do
        busy=$(out_probe windows VantrelToolbar)
        grep -q '^child id=107 .*visible=1' <<<"$busy" && break
        sleep 0.2
    done
    import -window root "$shot-$b-busy.png"
    check "Vantrel-$b: while the slow host works the banner is shown" grep -q '^child id=107 .*visible=1' <<<"$busy"
    check "Vantrel-$b: ... and Image2 hidden" grep -q '^child id=102 .*visible=0' <<<"$busy"
    check "Vantrel-$b: ... before the sender starts" test ! -s "$dir/started.log"
    out_wait_for "$dir/started.log" '^VantrelPro.exe' 60 ||
        fail "Vantrel-$b: the slow run never reached the sender"
    info=$(out_probe windows VantrelToolbar)
    check "Vantrel-$b: after the run the banner is hidden and Image2 shown again" \
        grep -q '^child id=107 .*visible=0' <<<"$info"
    check "Vantrel-$b: Image2 shown and enabled" grep -q '^child id=102 .*visible=1 enabled=1' <<<"$info"
    out_stop

    echo "== Vantrel-$b: no host document"
    dir="$out_work/$b-nodoc"
    out_start "$b" "$out_work/no-document.json" "$dir" || continue
    out_click_image2
    box=""
    for _ in $(seq 1 25); do box=$(out_message_box); [ -n "$box" ] && break; sleep 0.2; done
    check "Vantrel-$b: a message box titled VantrelCDR appears" grep -q 'title="VantrelCDR"' <<<"$box"
    import -window root "$shot-$b-no-document.png"
    out_stop
    check "Vantrel-$b: no job file written" test ! -e "$out_jobs/VantrelPro1.tmp"
    check "Vantrel-$b: no key written" test -z "$(out_ini "$out_jobs/Config.ini" ADVANCE LENGTH)"
    check "Vantrel-$b: nothing started" test ! -s "$dir/started.log"
    check "Vantrel-$b: the host was asked for the selection and nothing more" \
        python3 -c 'import json,sys; ops=[e["op"] for e in json.load(open(sys.argv[1]))]; sys.exit(ops != ["CoCreateInstance","HostApplication.SelectionRange"])' "$dir/wine-log.json"
done

echo "screenshots: $(ls "$shot"-*.png | tr '\n' ' ')"
wine_checks_done "cut-output.sh ($wine_arch)"
