#!/bin/bash
# Failures of the real programs under Wine, where a sign-maker meets them:
#  1. a cut output whose export the host refuses, with a job of an earlier
#     run in the work folder: the tool's failure message (screenshot in
#     out/screenshots/), nothing started, the earlier job byte for byte;
#  2. the cutter button dragged: a press on it, a release elsewhere, then a
#     press on the window's margin and a release over the button; no output
#     may start (and a plain click afterwards still does);
#  3. a tutorial program that is missing: its file error told once;
#  4. a temporary folder named outside the system code page: the job is
#     either whole (job file, keys and sender) or not started at all, with
#     the failure message; never a job file without its keys.
#
# Builds what it runs (see cut-output.sh); the 64-bit programs. Wine prefix
# "f-x64", a display of its own.
set -u
here=$(cd "$(dirname "$0")" && pwd)
VANTREL_OUTPUT_FUNCTIONS_ONLY=1 . "$here/cut-output.sh"

build=X4
cut_failed='切割输出失败，未发送任何数据，请检查临时文件夹和磁盘空间后重新输出！'
cmd_cut_tutorial=2003  # the Cut item of the help menu (app/MenuCommands.h)
temp_reg_changed=""
restore_temp() {
    [ -n "$temp_reg_changed" ] || return 0
    wine reg delete 'HKCU\Environment' /v TEMP /f >/dev/null 2>&1
    wine reg delete 'HKCU\Environment' /v TMP /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v TEMP /t REG_EXPAND_SZ /d "$saved_temp" /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v TMP /t REG_EXPAND_SZ /d "$saved_tmp" /f >/dev/null 2>&1
    temp_reg_changed=""
}
wine_arch_setup || exit $?
trap 'restore_temp; out_cleanup' EXIT
out_build $build || { echo "failed-output: could not build what the runs need" >&2; exit 2; }
out_setup "f-$wine_arch" || { echo "failed-output: Wine set-up failed" >&2; exit 2; }

sample="$out_repo/samples/sample-document.json"
python3 - "$sample" "$out_work" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
json.dump(dict(doc, fail=[{"op": "HostExportFilter.Finish"}]), open(sys.argv[2] + "/refused.json", "w"))
PY

# wait_box: the probe lines of a visible message box and its children.
wait_box() {
    local info
    for _ in $(seq 1 40); do
        info=$(out_probe windows VantrelToolbar)
        if grep -q '^window .*class=#32770 .*visible=1' <<<"$info"; then
            awk '/^window .*class=#32770/ { inside = 1; print; next } /^window / { inside = 0 } inside' <<<"$info"
            return 0
        fi
        sleep 0.25
    done
    return 1
}

echo "== Vantrel-$build: the host refuses the export, an earlier job in the work folder"
dir="$out_work/refused"
out_start "$build" "$out_work/refused.json" "$dir" || exit 1
# The toolbar has made the work folder; an earlier job waits there.
mkdir -p "$out_jobs"
printf 'DB0,0,1,1;\r\nIN;PU0,0;PD4000,4000;PU0,0;' >"$out_jobs/VantrelPro1.tmp"
cp "$out_jobs/VantrelPro1.tmp" "$dir/earlier.tmp"
out_click_image2
box=$(wait_box) || box=""
sleep 0.5
import -window root "$out_shots/failed-output-$build-refused-export.png"
check "Vantrel-$build: a message box titled VantrelCDR" grep -q 'title="VantrelCDR"' <<<"$box"
check "Vantrel-$build: it says the cut output failed and nothing was sent" grep -qF "$cut_failed" <<<"$box"
out_stop
check "Vantrel-$build: nothing started" test ! -s "$dir/started.log"
check "Vantrel-$build: the earlier job is byte for byte as it was" cmp -s "$dir/earlier.tmp" "$out_jobs/VantrelPro1.tmp"
check "Vantrel-$build: the host was asked to finish the export" grep -q 'HostExportFilter.Finish' "$dir/wine-log.json"
pass "Vantrel-$build: screenshot $out_shots/failed-output-$build-refused-export.png"

echo "== Vantrel-$build: a drag off the cutter button, then a release over it from the margin"
dir="$out_work/drag"
out_start "$build" "$sample" "$dir" || exit 1
info=$(out_probe windows VantrelToolbar)
IFS=, read -r l t r b <<<"$(out_field rect "$(grep '^child id=102 ' <<<"$info")")"
margin_x=$((l + 4)); margin_y=$((t - 3))  # inside the toolbar, above the button
xdotool mousemove "$out_img2_x" "$out_img2_y" mousedown 1
sleep 0.3
xdotool mousemove 700 600
sleep 0.3
xdotool mouseup 1
sleep 0.5
xdotool mousemove "$margin_x" "$margin_y" mousedown 1
sleep 0.3
xdotool mousemove "$out_img2_x" "$out_img2_y"
sleep 0.3
xdotool mouseup 1
sleep 2
import -window root "$out_shots/failed-output-$build-drag.png"
check "Vantrel-$build: after the drags nothing started" test ! -s "$dir/started.log"
check "Vantrel-$build: after the drags no job file" test ! -e "$out_jobs/VantrelPro1.tmp"
check "Vantrel-$build: after the drags no message box" test -z "$(out_message_box)"
# The same button still clicks: the checks above saw no click, not no input.
out_click_image2
out_wait_for "$dir/started.log" '^VantrelPro.exe' 20
check "Vantrel-$build: a plain click afterwards starts VantrelPro.exe once" test "$(wc -l <"$dir/started.log")" -eq 1
out_stop

echo "== Vantrel-$build: a tutorial program that is missing"
dir="$out_work/tutorial"
out_start "$build" "$sample" "$dir" || exit 1
out_probe command "$out_hwnd" "$cmd_cut_tutorial" >/dev/null
box=$(wait_box) || box=""
check "Vantrel-$build: the missing tutorial is told with its file error" grep -qF 'Error 53 (File not found)' <<<"$box"
import -window root "$out_shots/failed-output-$build-missing-tutorial.png"
out_probe command "$(out_field hwnd "$(head -1 <<<"$box")")" 2 >/dev/null
sleep 0.7
check "Vantrel-$build: told once, and the toolbar stays" \
    test -z "$(out_message_box)" -a -n "$(out_probe windows VantrelToolbar | grep 'class=VantrelToolbar .*visible=1')"
out_stop

echo "== Vantrel-$build: a temporary folder named outside the code page"
saved_temp=$(wine reg query 'HKCU\Environment' /v TEMP 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
saved_tmp=$(wine reg query 'HKCU\Environment' /v TMP 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
odd_name='Temp-Ωμέγα-临时'
odd_lin="$out_temp/$odd_name"
rm -rf "$odd_lin"; mkdir -p "$odd_lin"
odd_win="$out_temp_win\\$odd_name"
temp_reg_changed=1
wine reg add 'HKCU\Environment' /v TEMP /t REG_SZ /d "$odd_win" /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v TMP /t REG_SZ /d "$odd_win" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
dir="$out_work/odd-temp"
out_start "$build" "$sample" "$dir" || exit 1
out_click_image2
box=""
for _ in $(seq 1 40); do
    grep -q '^VantrelPro.exe' "$dir/started.log" 2>/dev/null && break
    box=$(out_message_box) && [ -n "$box" ] && break
    sleep 0.25
done
sleep 0.5
box=$(wait_box) || box=""
import -window root "$out_shots/failed-output-$build-odd-temp.png"
out_stop
jobs_found=$(find "$out_temp" -path '*VantrelCDR-CUT-8.4.1*' -name 'VantrelPro1.tmp' -newer "$dir/started.log" 2>/dev/null)
inis_found=$(find "$out_temp" -path '*VantrelCDR-CUT-8.4.1*' -name 'Config.ini' -newer "$dir/started.log" 2>/dev/null)
if [ -s "$dir/started.log" ]; then
    echo "   the code page holds the name: the job went out"
    check "Vantrel-$build: whole job: the job file beside its Config.ini" \
        test -n "$jobs_found" -a "$(dirname "$jobs_found")" = "$(dirname "$inis_found")"
    check "Vantrel-$build: whole job: LENGTH written" test "$(out_ini "$inis_found" ADVANCE LENGTH)" = 1890
else
    echo "   the code page cannot hold the name: the job must not start at all"
    check "Vantrel-$build: the failure message is shown" grep -qF "$cut_failed" <<<"$box"
    check "Vantrel-$build: no job file anywhere under the temporary folder" test -z "$jobs_found"
    check "Vantrel-$build: no half-written settings either" test -z "$inis_found"
fi
restore_temp
wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
pass "Vantrel-$build: screenshot $out_shots/failed-output-$build-odd-temp.png"

wine_checks_done failed-output.sh
