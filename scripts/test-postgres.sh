#!/bin/sh
# A throw-away PostgreSQL server for the lobby's database tests: its own data
# folder, a Unix socket in that folder, no TCP listening at all.
#   scripts/test-postgres.sh start DIR   make DIR, start the server, create
#                                        the database palandry_test
#   scripts/test-postgres.sh stop DIR    stop the server, remove DIR
# Clients reach it with PGHOST=DIR/socket PGUSER=postgres.
# PostgreSQL refuses to run as root; under root the server runs as the
# postgres user.
set -e
ACTION=$1
DIR=$2
if [ -z "$ACTION" ] || [ -z "$DIR" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$BIN" ] || BIN=$(dirname "$(command -v pg_ctl)")

as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$ACTION" in
start)
    # A server left behind by an interrupted run goes first.
    if [ -f "$DIR/data/postmaster.pid" ]; then
        as_owner "$BIN/pg_ctl" -D "$DIR/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$DIR"
    mkdir -p "$DIR/socket"
    [ "$(id -u)" = 0 ] && chown -R postgres "$DIR"
    as_owner "$BIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1 ||
        { cat "$DIR/initdb.log" >&2; exit 1; }
    as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
        -o "-c listen_addresses='' -k $DIR/socket -c fsync=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null || { cat "$DIR/server.log" >&2; exit 1; }
    "$BIN/createdb" -h "$DIR/socket" -U postgres palandry_test
    ;;
stop)
    if [ -f "$DIR/data/postmaster.pid" ]; then
        as_owner "$BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null
    fi
    rm -rf "$DIR"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
