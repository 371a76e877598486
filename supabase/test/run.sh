#!/usr/bin/env bash
# Applies the hosted server scripts twice to a throwaway PostgreSQL cluster (with a
# stand-in of the hosted platform) and checks the role matrix against them.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SCRIPTS="$(dirname "$HERE")"

PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ ! -x "$PG_BIN/initdb" ]; then
  echo "PostgreSQL server not found (Debian package postgresql)"; exit 1
fi

WORK="$(mktemp -d /tmp/tb-pg.XXXXXX)"
PORT=$((50000 + $$ % 10000))
# The server refuses to run as root: run it as the postgres account then.
as_server_user() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[ "$(id -u)" = 0 ] && chown postgres "$WORK"
cleanup() {
  as_server_user "$PG_BIN/pg_ctl" -D "$WORK/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

as_server_user "$PG_BIN/initdb" -D "$WORK/data" -U postgres -A trust --no-sync >"$WORK/initdb.log" 2>&1 \
  || { cat "$WORK/initdb.log"; exit 1; }
as_server_user "$PG_BIN/pg_ctl" -D "$WORK/data" -l "$WORK/server.log" -w \
  -o "-k $WORK -p $PORT -c listen_addresses='' -c fsync=off" start >/dev/null \
  || { cat "$WORK/server.log"; exit 1; }

# Notices ("already exists, skipping") are expected on the second round.
export PGOPTIONS='-c client_min_messages=warning'
sql() { psql -X -q -v ON_ERROR_STOP=1 -h "$WORK" -p "$PORT" -U postgres -d postgres "$@"; }

passed=0; failed=0
report() { # status label [detail]
  if [ "$1" = ok ]; then passed=$((passed + 1)); echo "ok   $2"
  else failed=$((failed + 1)); echo "FAIL $2"; [ -n "${3:-}" ] && echo "$3" | sed 's/^/     /'; fi
}

if out="$(sql <"$HERE/platform-stub.sql" 2>&1)"; then report ok "platform stand-in loads"
else report fail "platform stand-in loads" "$out"; fi

apply_scripts() { # round name
  for path in "$SCRIPTS"/migration-*.sql; do
    script="$(basename "$path")"
    if out="$(sql <"$path" 2>&1)"; then
      report ok "$1 applies $script"
    else
      report fail "$1 applies $script" "$out"
    fi
  done
}

apply_scripts "round 1"
apply_scripts "round 2"

checks() { # name, then psql arguments
  local name="$1"; shift
  while IFS= read -r line; do
    case "$line" in
      "ok "*) report ok "${line#ok }" ;;
      "FAIL "*) report fail "${line#FAIL }" ;;
      "") ;;
      *) report fail "$name: $line" ;;
    esac
  done < <(sql -At -f "$HERE/helpers.sql" "$@" 2>&1)
}
checks matrix -f "$HERE/matrix.sql"
# The row-rule cases shared with the self-hosted server's conformance tests.
checks "row rules" -v cases="$(cat "$HERE/row-rules.json")" -f "$HERE/row-rules.sql"
checks "campaign events" -f "$HERE/campaign-events.sql"

# A deployment that already holds rows runs the scripts again too, codes from before script 10 included.
if out="$(sql -f "$HERE/old-invites.sql" 2>&1)"; then report ok "codes from before script 10 planted"
else report fail "codes from before script 10 planted" "$out"; fi
apply_scripts "round 3, over the rows the checks left"
checks "after round 3" -f "$HERE/after-rerun.sql"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
