#!/usr/bin/env bash
# A private PostgreSQL cluster for the store's tests: initdb and pg_ctl in a temporary folder,
# reached only through a unix socket in that folder (no TCP). Run as postgres when started as root
# (initdb refuses root).
#   postgres-cluster.sh start STATE_DIR [durable]   writes STATE_DIR/uri (nothing when PostgreSQL is
#                                                   missing); the tests' cluster does not flush its
#                                                   writes to the disk, a durable one (the benchmark's) does
#   postgres-cluster.sh stop STATE_DIR
set -euo pipefail
cmd=$1
state=$2
fsync=off
[ "${3:-}" = durable ] && fsync=on
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case $cmd in
start)
  rm -rf "$state"
  mkdir -p "$state"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "PostgreSQL is not installed (apt-get install postgresql); its store's tests are skipped"
    exit 0
  fi
  cluster=$(mktemp -d /tmp/korvel-pg-XXXXXX)
  echo "$cluster" >"$state/cluster"
  [ "$(id -u)" -eq 0 ] && chown postgres "$cluster"
  as_owner "$bin/initdb" -D "$cluster/data" -A trust -U korvel --no-sync -E UTF8 >"$state/initdb.log" 2>&1 ||
    { cat "$state/initdb.log"; exit 1; }
  port=$((20000 + RANDOM % 20000))
  as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/log" -w \
    -o "-c listen_addresses='' -k $cluster -p $port -c fsync=$fsync -c max_connections=40" start >/dev/null ||
    { cat "$cluster/log"; exit 1; }
  echo "postgresql:///postgres?host=$cluster&port=$port&user=korvel" >"$state/uri"
  ;;
stop)
  [ -f "$state/cluster" ] || exit 0
  cluster=$(cat "$state/cluster")
  as_owner "$bin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$cluster" "$state"
  ;;
esac
