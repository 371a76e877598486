#!/usr/bin/env bash
# Sets everything up, builds and runs the system on http://127.0.0.1:8080 (HOST and PORT change it).
# With the argument "desktop", builds and starts the desktop program instead (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
npx vite build
if [ "${1:-}" = desktop ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --target tessarine-box
  exec build/shell/tessarine-box
fi
export HOST="${HOST:-127.0.0.1}" PORT="${PORT:-8080}"
exec node scripts/static-server.mjs dist
