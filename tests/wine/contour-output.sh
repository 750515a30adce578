#!/bin/bash
# The contour output of the real programs under Wine: WM_COMMAND for the
# hidden menu item Contourout posted to Vantrel-X8 (two application classes)
# and Vantrel-X5, against the stand-in host COM server. A page without
# "TMark" must give VantrelPro1.tmp beginning with the TB and SB lines and
# start "VantrelPro.exe"; a page with two "TMark" shapes must give [PLT] NUM
# and Delete = 3, "MS.plt" beginning with its DB0,0, line, f1.plt to f3.plt
# with their bands and trailers, and start "VantrelCDR-Multi.exe". Every run
# is compared with the same document run natively through standin-run: the
# host operation log and every work-folder file, byte for byte.
#
# The same on the worked example's frame (left -2.5, right 7.53, bottom -0.51,
# top 19.99 mm: TB401,820,301,-21;), alone and split into three parts by two
# "TMark" shapes, with diagonal strokes that cross the bands: the x86
# programs must give these files byte for byte as the x64 ones do.
#
# Builds what it runs, for VANTREL_ARCH (x64 by default, or x86): see
# cut-output.sh. Wine prefix "o-ARCH".
#
# Architectures: x64 x86
set -u
here=$(cd "$(dirname "$0")" && pwd)
VANTREL_OUTPUT_FUNCTIONS_ONLY=1 . "$here/cut-output.sh"

builds="X8 X5"
contourout=2102  # the command id of the hidden item (app/MenuCommands.h)
wine_arch_setup || exit $?
trap out_cleanup EXIT
out_build $builds || { echo "contour-output: could not build what the runs need" >&2; exit 2; }
out_setup "o-$wine_arch" || { echo "contour-output: Wine set-up failed" >&2; exit 2; }

# Artwork inside a mark frame of left -2.5, right 47.53, bottom -0.51 and top
# 39.99 mm: TB2001,1620,1901,-21. The multi-part page adds two "TMark" shapes.
python3 - "$out_work" <<'PY'
import json, sys
page = {"layers": [
    {"name": "Artwork", "output": False, "shapes": [
        {"name": "Badge", "selected": True, "paths": [[[12, 8], [36, 8], [36, 34], [12, 34], [12, 8]]]},
        {"name": "Slash", "selected": True, "paths": [[[14, 10], [34, 22]]]}]},
    {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [-2.5, -0.51, 47.53, 39.99]}]},
    {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
    "activeShape": "Badge"}
json.dump(page, open(sys.argv[1] + "/single.json", "w"), indent=1)
page["layers"][1]["shapes"] += [{"name": "TMark", "box": [-2.5, 13, -1.5, 14]},
                                {"name": "TMark", "box": [-2.5, 26, -1.5, 27]}]
json.dump(page, open(sys.argv[1] + "/multi.json", "w"), indent=1)
# The worked example's frame; the strokes run across both band edges.
worked = {"layers": [
    {"name": "Artwork", "output": False, "shapes": [
        {"name": "Zig", "selected": True, "paths": [[[-1, 0.3], [6.5, 18.7], [0.2, 9.1], [7.1, 1.4]]]},
        {"name": "Rise", "selected": True, "paths": [[[-2.2, 19.5], [7.3, -0.2]]]}]},
    {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [-2.5, -0.51, 7.53, 19.99]}]},
    {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
    "activeShape": "Zig"}
json.dump(worked, open(sys.argv[1] + "/worked-single.json", "w"), indent=1)
worked["layers"][1]["shapes"] += [{"name": "TMark", "box": [-2.5, 6, -1.5, 7]},
                                  {"name": "TMark", "box": [-2.5, 13, -1.5, 14]}]
json.dump(worked, open(sys.argv[1] + "/worked-multi.json", "w"), indent=1)
PY

# starts_with FILE TEXT (printf escapes allowed in TEXT)
starts_with() { [ "$(head -c "$(printf "$2" | wc -c)" "$1")" = "$(printf "$2")" ]; }
ends_with() { [ "$(tail -c "$(printf "$2" | wc -c)" "$1")" = "$(printf "$2")" ]; }

# run_contour BUILD ROAD: the command under Wine, then natively; sets dir.
run_contour() {
    local b=$1 road=$2
    dir="$out_work/$b-$road"
    out_start "$b" "$out_work/$road.json" "$dir" || return 1
    out_probe command "$out_hwnd" "$contourout" >/dev/null
    local sender=VantrelPro.exe
    case "$road" in *multi) sender=VantrelCDR-Multi.exe ;; esac
    out_wait_for "$dir/started.log" "^$sender" 20 || fail "Vantrel-$b $road: no start of $sender seen"
    sleep 0.5
    import -window root "$out_shots/contour-output-$wine_arch-$b-$road.png"
    out_stop
    cat "$dir/started.log"
    mkdir -p "$dir/wine-files"
    cp "$out_jobs"/* "$dir/wine-files/"
    out_native "$b" "$out_work/$road.json" "$dir" RunContourOutput || { fail "Vantrel-$b $road: native run"; return 1; }
    check "Vantrel-$b $road: the same host operations as the native run ($(python3 -c 'import json,sys;print(len(json.load(open(sys.argv[1]))))' "$dir/wine-log.json") calls)" out_same_log "$dir"
    local f
    for f in "$dir"/wine-files/*; do
        f=$(basename "$f")
        [ "$f" = Config.ini ] && continue
        check "Vantrel-$b $road: $f is byte for byte the native run's" cmp -s "$dir/wine-files/$f" "$(out_native_file "$dir" "$f")"
    done
    check "Vantrel-$b $road: $sender started once, by its path alone" out_started_plain "$dir" "$sender"
    check "Vantrel-$b $road: nothing else started" test "$(wc -l <"$dir/started.log")" -eq 1
    if [ "$b" = X8 ]; then
        local first
        first=$(wine_build_field X8 3)
        check "Vantrel-X8 $road: every chain starts from the first application class $first" \
            python3 -c 'import json,sys; apps={e["app"] for e in json.load(open(sys.argv[1])) if "app" in e}; sys.exit(apps != {sys.argv[2]})' \
            "$dir/wine-log.json" "$first"
        check "Vantrel-X8 $road: one application object created" \
            test "$(grep -c '"CoCreateInstance"' "$dir/wine-log.json")" -eq 1
    fi
}

# check_parts BUILD ROAD TB_FIELDS Y...: of the run in $dir, one part file per
# Y, each holding its band's strokes and ending with "TB_FIELDS,Y;" and "SB0;",
# and no part file after them.
check_parts() {
    local b=$1 road=$2 fields=$3 k=1 y part
    shift 3
    for y in "$@"; do
        part="$dir/wine-files/f$k.plt"
        check "Vantrel-$b $road: f$k.plt holds its band's strokes" grep -q '^PU' "$part"
        check "Vantrel-$b $road: f$k.plt ends with $fields,$y; and SB0;" \
            ends_with "$part" "$fields,$y;\\r\\nSB0;\\r\\n"
        k=$((k + 1))
    done
    check "Vantrel-$b $road: no part file f$k.plt" test ! -e "$dir/wine-files/f$k.plt"
}

for b in $builds; do
    echo "== Vantrel-$b: Contourout on a page without TMark"
    if run_contour "$b" single; then
        job="$dir/wine-files/VantrelPro1.tmp"
        ini="$dir/wine-files/Config.ini"
        check "Vantrel-$b single: VantrelPro1.tmp begins with TB2001,1620,1901,-21; and SB0;" \
            starts_with "$job" 'TB2001,1620,1901,-21;\r\nSB0;\r\n'
        check "Vantrel-$b single: the export follows the two lines" grep -q 'PD' "$job"
        check "Vantrel-$b single: [ADVANCE] LENGTH and WIDTH are the frame's, 1620 and 2001" \
            test "$(out_ini "$ini" ADVANCE LENGTH),$(out_ini "$ini" ADVANCE WIDTH)" = 1620,2001
        check "Vantrel-$b single: no [PLT] key written" test -z "$(out_ini "$ini" PLT NUM)$(out_ini "$ini" PLT Delete)"
        check "Vantrel-$b single: no part file" test ! -e "$dir/wine-files/f1.plt"
        head -c 90 "$job"; echo " ..."
    fi

    echo "== Vantrel-$b: Contourout on a page with two TMark shapes"
    if run_contour "$b" multi; then
        ini="$dir/wine-files/Config.ini"
        check "Vantrel-$b multi: [PLT] NUM=3 and Delete=3" \
            test "$(out_ini "$ini" PLT NUM),$(out_ini "$ini" PLT Delete)" = 3,3
        check "Vantrel-$b multi: [ADVANCE] LENGTH and WIDTH are the selection's, 1040 and 960" \
            test "$(out_ini "$ini" ADVANCE LENGTH),$(out_ini "$ini" ADVANCE WIDTH)" = 1040,960
        check "Vantrel-$b multi: MS.plt begins with DB0,0,1440,320;" starts_with "$dir/wine-files/MS.plt" 'DB0,0,1440,320;\r\n'
        check_parts "$b" multi TB2001,540,1901 -21 519 1059
        for k in 1 2 3; do printf 'f%d.plt: %s\n' "$k" "$(tr '\r\n' '  ' <"$dir/wine-files/f$k.plt" | head -c 150)"; done
    fi

    echo "== Vantrel-$b: Contourout on the worked example's frame"
    if run_contour "$b" worked-single; then
        check "Vantrel-$b worked-single: VantrelPro1.tmp begins with TB401,820,301,-21; and SB0;" \
            starts_with "$dir/wine-files/VantrelPro1.tmp" 'TB401,820,301,-21;\r\nSB0;\r\n'
    fi
    echo "== Vantrel-$b: Contourout on the worked example's frame with two TMark shapes"
    if run_contour "$b" worked-multi; then
        check_parts "$b" worked-multi TB401,273,301 -21 252 525
    fi
done

echo "screenshots: $(ls "$out_shots"/contour-output-"$wine_arch"-*.png | tr '\n' ' ')"
wine_checks_done "contour-output.sh ($wine_arch)"
