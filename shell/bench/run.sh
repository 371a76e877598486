#!/usr/bin/env bash
# Prints the shell's figures: executable size, time to the first paint under Xvfb, and the time
# to serve the script bundle. Builds first (the front end, then the shell) in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vite build >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tessarine-box shell_smoke shell_serve_bench >/dev/null

program=build/shell/tessarine-box
stripped=$(mktemp)
strip -o "$stripped" "$program"
echo "executable: $(stat -c %s "$program") bytes as built, $(stat -c %s "$stripped") bytes stripped"
rm -f "$stripped"
for run in 1 2 3; do
  xvfb-run -a -s "-screen 0 1600x1000x24 -br -nolisten tcp" build/shell/shell_smoke "$program"
done
build/shell/shell_serve_bench
