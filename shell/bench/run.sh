#!/usr/bin/env bash
# Prints the shell's figures: executable size, the times under Xvfb until the window is painted,
# until the page paints and until its boot screen shows in its own colours (each run starts with
# empty browser storage and caches, as a first launch does; median of RUNS runs), and the time to
# serve the script bundle. Builds first (the front end, then the shell) in build/. With SHOTS set
# to a folder, the screenshots of every run are kept there, one sub-folder per run.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${RUNS:-5}
npx vite build >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tessarine-box shell_smoke shell_serve_bench >/dev/null

program=build/shell/tessarine-box
stripped=$(mktemp)
strip -o "$stripped" "$program"
echo "executable: $(stat -c %s "$program") bytes as built, $(stat -c %s "$stripped") bytes stripped"
rm -f "$stripped"

log=$(mktemp)
for run in $(seq 1 "$RUNS"); do
  shots=""
  if [[ -n "${SHOTS:-}" ]]; then shots="$SHOTS/run-$run"; mkdir -p "$shots"; fi
  TESSARINE_SMOKE_SHOTS="$shots" xvfb-run -a -s "-screen 0 1600x1000x24 -br -nolisten tcp" \
    build/shell/shell_smoke "$program" 2>/dev/null | tee -a "$log"
done
median() { grep "$1" "$log" | grep -o '[0-9]* ms' | sort -n | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)] " ms (of " NR " runs)"; else print "never"}'; }
echo "median, window painted: $(median 'background colour')"
echo "median, first paint of the page: $(median 'first paint')"
echo "median, boot screen in its own colours: $(median 'boot screen')"
rm -f "$log"
build/shell/shell_serve_bench
