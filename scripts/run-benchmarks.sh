#!/usr/bin/env bash
# Runs every benchmark of a build folder. Each benchmark prints its own rows with the reference
# measured in the same run and their ratio.
set -euo pipefail
build=${1:-build}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export KORVEL_NO_MESSAGE_BOXES=1
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  n=93
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null || true' EXIT
status=0
while read -r bench; do
  [ -n "$bench" ] || continue
  exe=$(find "$build" -type f -name "$bench" -perm -u+x | head -1)
  [ -n "$exe" ] || continue
  echo "== $bench"
  "$exe" --benchmark_counters_tabular=true || status=1
done < "$build/benches.txt"
exit $status
