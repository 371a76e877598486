#!/usr/bin/env bash
# Runs every test: type checks, unit tests, the built front end in Chromium, and the C++ tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== type check"
npx tsc --noEmit -p tsconfig.json
echo "== import boundaries"
node scripts/check-imports.mjs
echo "== routines still unprovided"
node scripts/unprovided-routines.mjs
echo "== unit tests"
npx vitest run
echo "== build"
npx vite build
echo "== browser tests"
npx vitest run --config vitest.browser.config.ts

if grep -q '^add_subdirectory' CMakeLists.txt; then
  echo "== C++ build and tests"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
  echo "== server conformance"
  npx vitest run --config vitest.server.config.ts
fi

echo "== hosted server scripts on PostgreSQL"
bash supabase/test/run.sh
