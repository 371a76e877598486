#!/usr/bin/env bash
# Prints the shell's figures: executable size, the times under Xvfb until the window is painted,
# until the page paints and until its boot screen shows in its own colours (each run starts with
# empty browser storage and caches, as a first launch does; median of RUNS runs), the hand-over
# from the window's boot screen to the page's, watched every 16 ms (blank frames, frames without
# the logo or with another name or opening line, the page's first paint), and the time to serve
# the script bundle. Builds first (the front end, then the shell) in build/. With SHOTS set to a
# folder, the screenshots of every run are kept there, one sub-folder per run and watch.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${RUNS:-5}
npx vite build >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tessarine-box shell_smoke shell_serve_bench shell_handover_bench >/dev/null

program=build/shell/tessarine-box
stripped=$(mktemp)
strip -o "$stripped" "$program"
echo "executable: $(stat -c %s "$program") bytes as built, $(stat -c %s "$stripped") bytes stripped"
rm -f "$stripped"

log=$(mktemp)
handover=$(mktemp)
for run in $(seq 1 "$RUNS"); do
  shots=""
  if [[ -n "${SHOTS:-}" ]]; then shots="$SHOTS/run-$run"; mkdir -p "$shots" "$shots/handover"; fi
  TESSARINE_SMOKE_SHOTS="$shots" xvfb-run -a -s "-screen 0 1600x1000x24 -br -nolisten tcp" \
    build/shell/shell_smoke "$program" 2>/dev/null | tee -a "$log"
  TESSARINE_HANDOVER_SHOTS="${shots:+$shots/handover}" xvfb-run -a -s "-screen 0 1600x1000x24 -br -nolisten tcp" \
    build/shell/shell_handover_bench 2>/dev/null | tee -a "$handover"
done
median() { grep "$2" "$1" | grep -o "${3:-[0-9]*} ms" | grep -o '[0-9]*' | sort -n |
  awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)] " ms (of " NR " runs)"; else print "never"}'; }
total() { grep -o "$2: [0-9]*" "$1" | awk -F': ' '{s+=$2} END {print s+0}'; }
echo "median, window painted: $(median "$log" 'background colour')"
echo "median, first paint of the page: $(median "$log" 'first paint')"
echo "median, boot screen in its own colours: $(median "$log" 'boot screen')"
echo "median, the page's own first paint: $(median "$handover" 'first paint of the page at' 'page at [0-9]*')"
echo "median, the page's navigation start: $(median "$handover" 'navigation started' 'started at [0-9]*')"
echo "median, the page's first paint after its navigation start: $(median "$handover" 'navigation started' 'first paint [0-9]*')"
echo "median, the page parsed after its navigation start: $(median "$handover" 'page parsed' 'parsed [0-9]*')"
echo "median, the page's deferred scripts done after its navigation start: $(median "$handover" 'page parsed' 'scripts done [0-9]*')"
echo "hand-over, over $RUNS runs: $(total "$handover" 'blank frames') blank frames, $(total "$handover" 'frames without the logo') without the logo, $(total "$handover" "name differs from the window's drawing") with another name, $(total "$handover" "opening line differs from the window's drawing") with another opening line"
rm -f "$log" "$handover"
build/shell/shell_serve_bench
