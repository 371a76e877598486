#!/usr/bin/env bash
# Sets everything up, builds what changed, and runs the server on http://127.0.0.1:8080 serving the
# front end with its backend. The server's settings of the README apply as they are: its TB_…
# environment variables, or its flags given after the command (bash scripts/run.sh --port 9000).
# With the argument "desktop", builds and starts the desktop program instead (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The front end is built again only when one of its sources is newer than the last build, or its
# build settings in the environment (VITE_…) differ from that build's: a new build rewrites every
# file, and the desktop program would compress and embed them all again.
FRONT_END_SOURCES=(web .env vite.config.ts tsconfig.json package-lock.json)
FRONT_END_STAMP=build/front-end-settings.txt
front_end_settings() { env | grep '^VITE_' | sort || true; }
front_end_stale() {
  [ -f dist/index.html ] && [ -f "$FRONT_END_STAMP" ] || return 0
  [ "$(front_end_settings)" != "$(cat "$FRONT_END_STAMP")" ] && return 0
  [ -n "$(find "${FRONT_END_SOURCES[@]}" -newer dist/index.html -print -quit 2>/dev/null)" ]
}
if front_end_stale; then
  npx vite build
  mkdir -p build
  front_end_settings > "$FRONT_END_STAMP"
fi
# Once configured, the build reconfigures itself when a CMake file changes.
if [ ! -f build/build.ninja ]; then cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

if [ "${1:-}" = desktop ]; then
  shift
  cmake --build build --target tessarine-box
  exec build/shell/tessarine-box "$@"
fi
cmake --build build --target tessarine-server
exec build/server/tessarine-server "$@"
