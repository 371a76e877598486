#!/usr/bin/env bash
# Sets everything up, builds and runs the system on http://127.0.0.1:8080 (HOST and PORT change it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
npx vite build
export HOST="${HOST:-127.0.0.1}" PORT="${PORT:-8080}"
exec node scripts/static-server.mjs dist
