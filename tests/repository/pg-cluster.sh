#!/bin/sh
# A throwaway PostgreSQL cluster for one test run: pg-cluster.sh start|stop DIR.
# It listens only on a Unix socket in DIR, trusts local logins, and runs as an
# unprivileged user when started by root (the server refuses to run as root).
set -eu
bin=${DORVO_PG_BIN:-/usr/lib/postgresql/15/bin}
dir=$2
as=""
if [ "$(id -u)" = 0 ]; then
    as="runuser -u nobody --"
fi
case "$1" in
start)
    if [ -f "$dir/data/postmaster.pid" ]; then
        $as "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 700 "$dir"
    [ -n "$as" ] && chown nobody "$dir"
    # The server's user may not be able to enter the folder the tests run from.
    cd "$dir"
    $as "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log"; exit 1; }
    $as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses= -c fsync=off -c full_page_writes=off -c synchronous_commit=off" start >/dev/null ||
        { cat "$dir/server.log"; exit 1; }
    ;;
stop)
    cd /
    if [ -d "$dir/data" ]; then
        $as "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: pg-cluster.sh start|stop DIR" >&2
    exit 1
    ;;
esac
