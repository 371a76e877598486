#!/usr/bin/env bash
# Runs every test: type checks, unit tests, the built front end in Chromium, and the C++ tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== type check"
npx tsc --noEmit -p tsconfig.json
echo "== import boundaries"
node scripts/check-imports.mjs
node scripts/check-write-path.mjs
echo "== server folders without a circle"
node scripts/check-server-folders.mjs
echo "== SRD files against the dataset"
if [ -d ../shared/data/5e-database ] || [ -d ../../shared/data/5e-database ]; then
  node tools/srd/convert.mjs --check
else
  echo "dataset absent: the committed files are used as they are"
fi
echo "== routines still unprovided"
node scripts/unprovided-routines.mjs
echo "== unit tests"
npx vitest run
echo "== build"
npx vite build
# The browser tests run against our own server too, so it is built before them; the desktop
# shell embeds the front end, so the server build comes after the front end's.
echo "== C++ build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
echo "== browser tests"
npx vitest run --config vitest.browser.config.ts

echo "== C++ tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"
echo "== server conformance"
npx vitest run --config vitest.server.config.ts

# Every benchmark once at tiny sizes, so that none stops working unnoticed: a crash fails the
# step, a missed goal does not (the figures of a tiny run mean nothing).
echo "== benchmarks at tiny sizes"
node bench/run-all.mjs --tiny

echo "== hosted server scripts on PostgreSQL"
bash supabase/test/run.sh
