#!/bin/bash
# The tool's main job on a fresh Debian machine: installs what is missing (the
# demo's package list in run-tests.sh), builds Vantrel-X4 and the stand-ins, and runs
# the toolbar under Wine against the stand-in host holding
# samples/sample-document.json (two layers, a selected set of three shapes).
#
#   ./run-demo.sh            no DISPLAY: a virtual display; the script clicks
#                            the cutter button itself
#   DISPLAY=:0 ./run-demo.sh on your display: you click the cutter button (the
#                            left picture of the small toolbar); close the
#                            toolbar to end
#
# Either way it then prints what the tool handed to the sender program: the
# head of the job file VantrelPro1.tmp, the settings keys of Config.ini and
# the start of "VantrelPro.exe" (a stand-in that records its command line),
# and saves a screenshot to out/screenshots/demo-cut-output.png.
set -u
export DEBIAN_FRONTEND=noninteractive
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$repo"
mkdir -p out/logs out/screenshots

# --- Packages: the demo's list, which run-tests.sh keeps -----------------------
eval "$(sed -n '/^demo_packages=(/,/)/p' run-tests.sh)"
if [ -z "${demo_packages+x}" ]; then
    echo "run-demo: no demo package list found in run-tests.sh" >&2
    exit 1
fi
missing=()
for p in "${demo_packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]} ..."
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
    { $sudo apt-get update -qq </dev/null &&
      $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null; } \
        >out/logs/demo-apt.log 2>&1 || { tail -20 out/logs/demo-apt.log; exit 1; }
fi

# --- Build and start -------------------------------------------------------
given_display=${DISPLAY:-}
VANTREL_OUTPUT_FUNCTIONS_ONLY=1 . "$repo/tests/wine/cut-output.sh"
VANTREL_ARCH=x64 wine_arch_setup || exit 1
trap out_cleanup EXIT
echo "building Vantrel-X4 and the stand-ins (a first build takes a few minutes) ..."
out_build X4 >out/logs/demo-build.log 2>&1 || { tail -30 out/logs/demo-build.log; exit 1; }

# On a given display the toolbar shows there; else on a free virtual one.
display=""
if [ -n "$given_display" ]; then
    display=":${given_display#*:}"
    display=${display%%.*}
fi
out_setup demo $display || { echo "run-demo: Wine set-up failed" >&2; exit 1; }

run="$out_work/demo"
out_start X4 "$repo/samples/sample-document.json" "$run" || exit 1
shot="$out_shots/demo-cut-output.png"
if [ -z "$given_display" ]; then
    echo "clicking the cutter button ..."
    out_click_image2
    out_wait_for "$run/started.log" '^VantrelPro.exe' 30 || echo "(no start of the sender seen)"
    sleep 0.5
    import -window root "$shot"
    out_stop
else
    echo "The toolbar is at the upper left of display $DISPLAY. Click its left button"
    echo "(the cutter) to send the sample selection; close the toolbar to end."
    while kill -0 "$out_pid" 2>/dev/null; do
        if grep -q '^VantrelPro.exe' "$run/started.log" 2>/dev/null && [ ! -e "$shot" ]; then
            sleep 0.5
            import -window root "$shot"
        fi
        sleep 0.5
    done
fi

# --- What the tool handed over ---------------------------------------------
job="$out_jobs/VantrelPro1.tmp"
echo
echo "== the job file $(wine_winpath "$job")"
if [ -f "$job" ]; then
    echo "$(wc -c <"$job") bytes; the position line, written over the first bytes of the host's HPGL:"
    head -c 200 "$job" | tr -d '\r'
    echo " ..."
else
    echo "(not written)"
fi
echo
echo "== the settings keys ($(wine_winpath "$out_jobs/Config.ini"))"
tr -d '\r' <"$out_jobs/Config.ini" 2>/dev/null || echo "(no Config.ini)"
echo
echo "== programs started (program, then its whole command line)"
if [ -s "$run/started.log" ]; then cat "$run/started.log"; else echo "(none)"; fi
[ -e "$shot" ] && echo && echo "screenshot: $shot"
grep -q '^VantrelPro.exe' "$run/started.log"
