#!/usr/bin/env bash
# Sets everything up, builds the front end and the server, and runs the server on http://127.0.0.1:8080
# serving the front end with its backend (HOST, PORT and DATA change the address and the data folder).
# With the argument "desktop", builds and starts the desktop program instead (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
npx vite build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${1:-}" = desktop ]; then
  cmake --build build --target tessarine-box
  exec build/shell/tessarine-box
fi
cmake --build build --target tessarine-server
exec build/server/tessarine-server --host "${HOST:-127.0.0.1}" --port "${PORT:-8080}" --data "${DATA:-data}" --dist dist
