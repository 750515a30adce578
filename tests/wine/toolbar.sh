#!/bin/bash
# The real Vantrel-X4.exe under Wine on Xvfb: the toolbar's frame, place and
# size, its tooltips, the work folder and Config.ini, the help popup (left
# button only, visible entries only), what each help entry starts or opens,
# the hidden entries through their command ids, and the close deleting the
# four leftover files; the busy look through the cut output on the stand-in
# host; and the geometry at 144 DPI. Also checks that every x64 deliverable carries the
# string table exactly. Screenshots go to out/screenshots/.
#
# Builds what it runs first: the seven x64 programs, the window probe, the
# stand-in programs and the stand-in server (the stand-in host, holding one
# selected shape) in $VANTREL_WIN64_BUILD (default build/win64), build-table
# in build/native. Wine prefix "a-x64".
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
shots="${VANTREL_SCREENSHOT_DIR:-$repo/out/screenshots}"
expected_strings="$repo/tests/settings/string_table.expected"
builds="X3 X4 X5 X6 X7 X8 2017"

. "$here/wine-env.sh"
VANTREL_ARCH=x64 wine_arch_setup || exit $?
scratch=""
tool_pid=""
trap '[ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null; wine_env_stop; [ -n "$scratch" ] && rm -rf "$scratch"' EXIT

targets=()
for b in $builds; do targets+=("Vantrel-$b"); done
{ wine_build_targets "$wine_build" "$wine_preset" "${targets[@]}" standin-server &&
  wine_build_targets "$wine_tools" win64 window-probe standin-program && wine_build_table; } || {
    echo "toolbar: could not build what the run needs" >&2
    exit 2
}
exe=$(wine_target_file "$wine_build" Vantrel-X4) &&
probe_exe=$(wine_target_file "$wine_tools" window-probe) &&
standin_exe=$(wine_target_file "$wine_tools" standin-program) &&
server_dll=$(wine_target_file "$wine_build" standin-server) || exit 2

scratch=$(mktemp -d /tmp/vantrel-a-toolbar.XXXXXX)
wine_env_start "a-$wine_arch" || exit 2
mkdir -p "$shots"

probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
# wait_for_toolbar: up to 10 s for the visible toolbar; its window list in info.
wait_for_toolbar() {
    for _ in $(seq 1 50); do
        info=$(probe windows VantrelToolbar)
        grep -q 'class=VantrelToolbar .*visible=1' <<<"$info" && return 0
        sleep 0.2
    done
    return 1
}

# --- The string tables of every deliverable -------------------------------
for b in $builds; do
    d=$(wine_target_file "$wine_build" "Vantrel-$b") || { fail "Vantrel-$b: no program"; continue; }
    name=$(basename "$d")
    if diff <(probe strings "$(wine_winpath "$d")") "$expected_strings" >"$scratch/strings.diff"; then
        pass "$name: string table holds exactly the 88 expected texts"
    else
        fail "$name: string table differs:"; head -20 "$scratch/strings.diff"
    fi
done

# --- The program's folder: a blank in its name, stand-in tutorials and pages
app="$scratch/Vantrel Tool"
mkdir -p "$app/Help"
cp "$exe" "$app/"
for p in CutTutorial AddMarkTutorial ContourTutorial TraceContourTutorial LineTrace MarkShift \
         VantrelPro VantrelCDR-Multi PageViewer; do
    cp "$standin_exe" "$app/$p.exe"
done
echo '<html><body>common problems</body></html>' >"$app/Help/Help.html"
echo '<html><body>add nodes</body></html>' >"$app/Help/add nodes.html"
for f in dbposxy.txt dbposxy1.txt TB25.txt TBHeight.txt dbposxy2.txt; do echo leftover >"$app/$f"; done
log="$app/started.log"
: >"$log"
export VANTREL_STARTED_LOG
VANTREL_STARTED_LOG=$(wine_winpath "$log")

# Pages open with the stand-in as their default handler.
viewer=$(wine_winpath "$app/PageViewer.exe" | sed 's/\\/\\\\/g')
cat >"$scratch/assoc.reg" <<REG
REGEDIT4

[HKEY_CLASSES_ROOT\\.html]
@="VantrelTestPage"

[HKEY_CLASSES_ROOT\\VantrelTestPage\\shell\\open\\command]
@="\\"$viewer\\" \\"%1\\""
REG
wine_regedit "$scratch/assoc.reg" || fail "file association registered"

# The stand-in host with one selected shape, for the cut output's busy look.
"$repo/tools/standin-server/make-standin-reg.sh" "$server_dll" "$scratch/standin.reg" &&
    wine_reg_import "$scratch/standin.reg" "$wine_view" || fail "stand-in host registered"
cat >"$scratch/doc.json" <<'JSON'
{ "document": true,
  "layers": [ { "name": "Layer 1", "output": true,
                "shapes": [ { "name": "Curve1", "kind": 3, "selected": true,
                              "box": [0, 0, 25, 10] } ] } ],
  "activeLayer": "Layer 1", "activeShape": "Curve1" }
JSON
export VANTREL_STANDIN_DOC VANTREL_STANDIN_LOG
VANTREL_STANDIN_DOC=$(wine_winpath "$scratch/doc.json")
VANTREL_STANDIN_LOG=$(wine_winpath "$scratch/host-log.json")

# The screen's DPI as Wine sets it up (a run stopped half-way may have left
# another value).
set_dpi() { # VALUE (a dword) or - to remove
    local v="$1"; [ "$v" = - ] || v="dword:$v"
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=%s\n' "$v" >"$scratch/dpi.reg"
    wine_regedit "$scratch/dpi.reg"
}
set_dpi -

temp=$(wine_temp_dir)
rm -rf "$temp/VantrelCDR-CUT-8.4.1"

# --- Start ----------------------------------------------------------------
(cd "$app" && exec "$(wine_loader_for "$app/Vantrel-X4.exe")" "$app/Vantrel-X4.exe" >/dev/null 2>&1) &
tool_pid=$!
info=""
wait_for_toolbar
echo "$info"
main=$(grep 'class=VantrelToolbar ' <<<"$info")
[ -n "$main" ] || { fail "the toolbar window appears"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
hwnd=$(field hwnd "$main")
read -r _ dpi_x dpi_y < <(grep '^dpi ' <<<"$info")
px() { echo $(( ($1 * $2 + 720) / 1440 )); }  # twips at a DPI, rounded as MulDiv does
IFS=, read -r left top right bottom <<<"$(field rect "$main")"
IFS=, read -r client_w client_h <<<"$(field client "$main")"
style=$(( $(field style "$main") ))
exstyle=$(( $(field exstyle "$main") ))
owner=$(( $(field owner "$main") ))

check "no caption text" grep -q 'title="" ' <<<"$main"
check "topmost (WS_EX_TOPMOST)" test $(( exstyle & 0x8 )) -ne 0
check "left edge at 900 twips ($(px 900 "$dpi_x") px at $dpi_x dpi): $left" test "$left" -eq "$(px 900 "$dpi_x")"
check "top edge at 2300 twips ($(px 2300 "$dpi_y") px): $top" test "$top" -eq "$(px 2300 "$dpi_y")"
check "outer width 1000 twips ($(px 1000 "$dpi_x") px): $((right - left))" test $((right - left)) -eq "$(px 1000 "$dpi_x")"
check "client height 660 twips ($(px 660 "$dpi_y") px): $client_h" test "$client_h" -eq "$(px 660 "$dpi_y")"
check "title bar with the close button only (caption, system menu, no min/max, fixed)" \
    test $(( style & 0x00CF0000 )) -eq $(( 0x00C80000 ))
check "no taskbar entry: owned, not WS_EX_APPWINDOW" test "$owner" -ne 0 -a $(( exstyle & 0x40000 )) -eq 0
check "no window icon" test "$(field icon "$main")" = 0x0

child() { grep "^child id=$1 " <<<"$info"; }
size_of() { local l t r b; IFS=, read -r l t r b <<<"$(field rect "$1")"; echo "$((r - l))x$((b - t))"; }
check "Image2 shown, $(px 480 "$dpi_x") px square" test "$(size_of "$(child 102)")" = "$(px 480 "$dpi_x")x$(px 480 "$dpi_y")" -a "$(field visible "$(child 102)")" = 1
check "Image4 shown, $(px 360 "$dpi_x") px square" test "$(size_of "$(child 104)")" = "$(px 360 "$dpi_x")x$(px 360 "$dpi_y")" -a "$(field visible "$(child 104)")" = 1
check "Image7 hidden, $(px 2115 "$dpi_x")x$(px 525 "$dpi_y") px" test "$(size_of "$(child 107)")" = "$(px 2115 "$dpi_x")x$(px 525 "$dpi_y")" -a "$(field visible "$(child 107)")" = 0

tips=$(probe tooltips VantrelToolbar)
echo "$tips"
check "tooltip of Image2" grep -qx 'tool id=102 text="切割/轮廓输出（请先选择输出对象）"' <<<"$tips"
check "tooltip of Image4" grep -qx 'tool id=104 text="帮助"' <<<"$tips"
check "no other tooltip" test "$(wc -l <<<"$tips")" -eq 2

ini="$temp/VantrelCDR-CUT-8.4.1/Config.ini"
check "work folder made in the user's temporary folder" test -d "$temp/VantrelCDR-CUT-8.4.1"
check "Config.ini holds [SYS] LANG=CH" grep -qz $'\\[SYS\\]\r\?\nLANG=CH' "$ini"

import -window root "$shots/toolbar-normal.png"
IFS=, read -r cl ct cr cb <<<"$(field rect "$(child 102)")"
xdotool mousemove $(( (cl + cr) / 2 )) $(( (ct + cb) / 2 )); sleep 1.5
import -window root "$shots/toolbar-tooltip.png"

# --- The help button -------------------------------------------------------
IFS=, read -r hl ht hr hb <<<"$(field rect "$(child 104)")"
help_x=$(( (hl + hr) / 2 )); help_y=$(( (ht + hb) / 2 ))
menus() { probe menus; }
press_help() { xdotool mousemove "$help_x" "$help_y" click "$1"; sleep 0.6; }
dismiss() { xdotool key Escape; sleep 0.2; xdotool key Escape; sleep 0.3; }

press_help 3
check "a right press shows no menu" test -z "$(menus)"
press_help 2
check "a middle press shows no menu" test -z "$(menus)"

press_help 1
popup=$(menus)
echo "$popup"
check "a left press shows one popup" test "$(grep -c '^menu ' <<<"$popup")" -eq 1
IFS=, read -r ml mt mr mb <<<"$(field rect "$(grep '^menu ' <<<"$popup")")"
row=$(( (mb - mt) / 2 ))   # two entries, equal height
xdotool mousemove $(( (ml + mr) / 2 )) $(( mt + row / 2 )); sleep 0.6
both=$(menus)
echo "$both"
check "the first entry opens a submenu" test "$(grep -c '^menu ' <<<"$both")" -eq 2
import -window root "$shots/toolbar-help-popup.png"
sub=$(grep '^menu ' <<<"$both" | grep -v "rect=$ml,$mt,")
IFS=, read -r sl st sr sb <<<"$(field rect "$sub")"
srow=$(( (sb - st) / 2 ))
if grep -q ' items=' <<<"$popup" && ! grep -q ' items=-1' <<<"$popup"; then
    check "popup entries read from the menu" grep -q 'text="常见问题"' <<<"$both"
fi
echo "popup rows ${row}px, submenu rows ${srow}px; texts: see the screenshot"

# "Cut": the cut tutorial starts.
xdotool mousemove $(( (sl + sr) / 2 )) $(( st + srow / 2 )) click 1; sleep 1.5
check "Cut starts CutTutorial.exe without arguments" grep -q $'^CutTutorial.exe\t"[^"]*\\\\Vantrel Tool\\\\CutTutorial.exe" *$' "$log"
check "the popup closed" test -z "$(menus)"

# "Improve": opens Help\add nodes.html with its default handler.
press_help 1
xdotool mousemove $(( (ml + mr) / 2 )) $(( mt + row / 2 )); sleep 0.6
xdotool mousemove $(( (sl + sr) / 2 )) $(( st + srow + srow / 2 )) click 1; sleep 2
check "Improve opens Help\\add nodes.html" grep -q $'^PageViewer.exe\t.*Vantrel Tool\\\\Help\\\\add nodes.html' "$log"

# "ProblemHelp": opens Help\Help.html.
press_help 1
xdotool mousemove $(( (ml + mr) / 2 )) $(( mt + row + row / 2 )) click 1; sleep 2
check "ProblemHelp opens Help\\Help.html" grep -q $'^PageViewer.exe\t.*Vantrel Tool\\\\Help\\\\Help.html' "$log"

# The entries counted with the arrow keys, which wrap around after the last
# entry (Wine's menus cannot be read from another process): in a popup of
# exactly two, where only the first opens a submenu, two presses of Down
# stop on the second entry and three come back to the first.
keys_then_menus() { press_help 1; xdotool key "$@"; sleep 0.6; menus | grep -c '^menu '; dismiss; }
check "the popup holds two entries: Down Down Right opens no submenu" test "$(keys_then_menus Down Down Right)" -eq 1
check "... and Down Down Down Right opens the submenu of the first again" test "$(keys_then_menus Down Down Down Right)" -eq 2
# In the submenu, opened by Right on its first entry, two presses of Down
# come back to that entry only when it holds two: Enter then runs "Cut".
cuts=$(grep -c '^CutTutorial.exe' "$log")
press_help 1; xdotool key Down Right; sleep 0.4; xdotool key Down Down Return; sleep 1.5
check "the submenu holds two entries: Down Down comes back to Cut" \
    test "$(grep -c '^CutTutorial.exe' "$log")" -eq $((cuts + 1))
[ -n "$(menus)" ] && dismiss

# Hidden entries, through their command ids.
for pair in 2001:TraceContourTutorial 2002:AddMarkTutorial 2004:ContourTutorial; do
    probe command "$hwnd" "${pair%%:*}" >/dev/null; sleep 1
    check "command ${pair%%:*} starts ${pair#*:}.exe" grep -q "^${pair#*:}.exe"$'\t' "$log"
done
# The hidden cut item runs the cut output: the sender starts on its job file.
probe command "$hwnd" 2101 >/dev/null; sleep 2
check "command 2101 runs the cut output: VantrelPro.exe started" grep -q $'^VantrelPro.exe\t' "$log"
check "... on a job file that begins with DB0,0," grep -q '^DB0,0,' "$temp/VantrelCDR-CUT-8.4.1/VantrelPro1.tmp"

# The hidden contour item runs the contour output; the document has no
# registration marks, so it reports in a message box, which is then closed.
close_box() { # DESCRIPTION; the box's texts go to $scratch/box.txt
    local box
    box=$(probe windows VantrelToolbar | grep '^window .*class=#32770 .*visible=1')
    if [ -z "$box" ]; then fail "$1: no message box"; return; fi
    pass "$1 (box titled $(field title "$box"))"
    probe windows VantrelToolbar | grep '^child .*class=Static' |
        sed -n 's/.* text=\("[^"]*"\).*/\1/p' >"$scratch/box.txt"
    probe command "$(field hwnd "$box")" 2 >/dev/null  # IDCANCEL closes the box
    sleep 0.5
}
probe command "$hwnd" 2102 >/dev/null; sleep 2
close_box "command 2102 runs the contour output"
cat "$scratch/box.txt"

# Busy look: without its sender program the cut output stops with message 21
# while the banner is up.
rm "$app/VantrelPro.exe"
xdotool mousemove $(( (cl + cr) / 2 )) $(( (ct + cb) / 2 )) click 1; sleep 2
busy=$(probe windows VantrelToolbar)
import -window root "$shots/toolbar-busy.png"
bmain=$(grep 'class=VantrelToolbar ' <<<"$busy")
IFS=, read -r bl bt br bb <<<"$(field rect "$bmain")"
check "busy look: outer width 2240 twips ($(px 2240 "$dpi_x") px): $((br - bl))" test $((br - bl)) -eq "$(px 2240 "$dpi_x")"
check "busy look: height and place unchanged" test "$bl,$bt,$((bb - bt))" = "$left,$top,$((bottom - top))"
check "busy look: banner shown" \
    grep -q 'visible=1' <<<"$(grep '^child id=107 ' <<<"$busy")"
check "busy look: Image2 and Image4 hidden and disabled" \
    test "$(grep -cE '^child id=10[24] .*visible=0 enabled=0' <<<"$busy")" -eq 2
close_box "a click on Image2 runs the cut output"
cat "$scratch/box.txt"
check "message 21 in Chinese" grep -q '"输出插件损坏，请重新安装完整插件！"' "$scratch/box.txt"
sleep 1
normal=$(probe windows VantrelToolbar)
IFS=, read -r nl nt nr nb <<<"$(field rect "$(grep 'class=VantrelToolbar ' <<<"$normal")")"
check "normal look again: 1000 twips wide, buttons back" \
    test $((nr - nl)) -eq "$(px 1000 "$dpi_x")" -a "$(grep -cE '^child id=10[24] .*visible=1 enabled=1' <<<"$normal")" -eq 2
cat "$log"

# --- Close, by the title bar's close button (the system close as a fallback)
IFS=, read -r left top right bottom <<<"$(field rect "$(grep 'class=VantrelToolbar ' <<<"$(probe windows VantrelToolbar)")")"
xdotool mousemove $((right - 12)) $((top + 12)) click 1
if ! wine_wait_exit "$tool_pid"; then
    fail "the close button closes the window"
    probe close "$hwnd" >/dev/null
    wine_wait_exit "$tool_pid"
fi
check "the program ended with its window" test -z "$(probe windows VantrelToolbar 2>/dev/null)"
for f in dbposxy.txt dbposxy1.txt TB25.txt TBHeight.txt; do
    check "close deleted $f" test ! -e "$app/$f"
done
check "close kept other files" test -e "$app/dbposxy2.txt"

# --- The same window at 144 dots per inch: twips follow the screen's DPI ---
set_dpi 00000090
trap '[ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null; set_dpi -; wine_env_stop; rm -rf "$scratch"' EXIT
(cd "$app" && exec "$(wine_loader_for "$app/Vantrel-X4.exe")" "$app/Vantrel-X4.exe" >/dev/null 2>&1) &
tool_pid=$!
wait_for_toolbar
main=$(grep 'class=VantrelToolbar ' <<<"$info")
IFS=, read -r left top right bottom <<<"$(field rect "$main")"
check "at $(grep '^dpi ' <<<"$info"): left 90, top 230, client 92x66, pictures 48, 36 and 212x53 px" \
    test "$left,$top,$(field client "$main"),$(size_of "$(child 102)"),$(size_of "$(child 104)"),$(size_of "$(child 107)")" \
        = "90,230,92,66,48x48,36x36,212x53"
import -window root "$shots/toolbar-144dpi.png"
probe close "$(field hwnd "$main")" >/dev/null
wine_wait_exit "$tool_pid"
set_dpi -

echo "screenshots in $shots: toolbar-normal.png toolbar-tooltip.png toolbar-help-popup.png toolbar-busy.png toolbar-144dpi.png"
wine_checks_done "toolbar.sh ($wine_arch)"
