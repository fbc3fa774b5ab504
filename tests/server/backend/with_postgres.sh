#!/usr/bin/env bash
# with_postgres.sh COMMAND [ARGS...]: starts a throwaway PostgreSQL server from Debian's binaries
# in a temporary folder, listening on 127.0.0.1 on a free port, runs COMMAND with
# PC_BACKEND_TEST_DATABASE_URL pointing at it, then stops the server and removes the folder.
set -euo pipefail

bin=""
for dir in /usr/lib/postgresql/*/bin; do
  [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && bin="$dir"
done
if [ -z "$bin" ]; then
  echo "with_postgres: PostgreSQL server binaries (initdb, pg_ctl) not found under /usr/lib/postgresql/*/bin;" \
       "install the Debian package 'postgresql' (tools/install-deps.sh does)" >&2
  exit 1
fi

tmp="$(mktemp -d /tmp/pc-pg.XXXXXX)"
chmod 755 "$tmp"
# initdb refuses to run as root: as root, the cluster belongs to the postgres user.
as=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "with_postgres: running as root but there is no 'postgres' user to own the cluster" >&2
    exit 1
  fi
  chown postgres "$tmp"
  as=(runuser -u postgres --)
fi
data="$tmp/data"
log="$tmp/server.log"

cleanup() {
  "${as[@]}" "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

"${as[@]}" "$bin/initdb" -D "$data" -U pc_test --auth=trust --encoding=UTF8 --no-locale >"$tmp/initdb.log" 2>&1 || {
  echo "with_postgres: initdb failed:" >&2; cat "$tmp/initdb.log" >&2; exit 1; }

# A random port, tried again if another process holds it.
started=""
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  if "${as[@]}" "$bin/pg_ctl" -D "$data" -l "$log" -w -t 30 \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp -c fsync=off -c full_page_writes=off" start >/dev/null 2>&1; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  echo "with_postgres: the PostgreSQL server did not start:" >&2; cat "$log" >&2 || true; exit 1
fi

export PC_BACKEND_TEST_DATABASE_URL="postgresql://pc_test@127.0.0.1:$port/postgres"
echo "with_postgres: PostgreSQL $("$bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"
"$@"
