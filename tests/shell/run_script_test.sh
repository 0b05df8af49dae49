#!/usr/bin/env bash
# scripts/run.sh without a display starts a virtual one for the program and stops it when the
# program ends, however it ends: with a status of its own, killed by a signal, or ended through the
# script by an ending signal. A stand-in program records the display's process (from the X lock
# file) and ends as each case asks; the script's status must be the program's.
set -uo pipefail
run_sh=${1:?the path of scripts/run.sh}
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: nothing to test"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program"
cat >"$work/program/Korvel" <<'PROGRAM'
#!/usr/bin/env bash
n=${DISPLAY#:}
xvfb=$(tr -d ' \n' <"/tmp/.X$n-lock")
echo "$xvfb" >"$OUT/xvfb.pid"
# The display's server and its parent, which must be the script.
awk '{print $4}' "/proc/$xvfb/stat" >"$OUT/xvfb.parent"
echo $$ >"$OUT/program.pid"
case "$FAKE_END" in
  status) exit 3 ;;
  signal) kill -KILL $$ ;;
  term)
    trap 'echo ended >"$OUT/term"; exit 5' TERM
    echo ready >"$OUT/ready"
    while :; do sleep 0.05; done
    ;;
esac
PROGRAM
chmod +x "$work/program/Korvel"

failures=0
fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

# case name, the status the script must end with
for row in "status 3" "signal 137" "term 5"; do
  read -r name expected <<<"$row"
  out="$work/$name"
  mkdir -p "$out"
  # Started directly (not under timeout, which would signal the display too): the TERM below must
  # reach the script alone.
  env -u DISPLAY -u WAYLAND_DISPLAY OUT="$out" FAKE_END="$name" ALSOFT_DRIVERS=null QUILLON_MSAA=0 \
    bash "$run_sh" "$work/program" >"$out/log" 2>&1 &
  script_pid=$!
  if [ "$name" = term ]; then
    for _ in $(seq 600); do [ -e "$out/ready" ] && break; sleep 0.05; done
    [ -e "$out/ready" ] || fail "$name" "the program did not start"
    kill -TERM "$script_pid"
  fi
  # A script that does not end within a minute fails the case rather than hold the test.
  for _ in $(seq 1200); do kill -0 "$script_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$script_pid" 2>/dev/null; then
    fail "$name" "the script still runs a minute later"
    kill -KILL "$script_pid" "$(cat "$out/program.pid" 2>/dev/null)" 2>/dev/null
  fi
  wait "$script_pid" 2>/dev/null
  status=$?
  [ "$status" = "$expected" ] || fail "$name" "the script ended with status $status, not $expected: $(cat "$out/log")"
  if [ ! -s "$out/xvfb.pid" ]; then
    fail "$name" "the program ran without a virtual display: $(cat "$out/log")"
    continue
  fi
  xvfb=$(cat "$out/xvfb.pid")
  if [ "$(cat "$out/xvfb.parent")" != "$script_pid" ]; then
    # Another server's display: never stop it from here.
    fail "$name" "the program ran on a display the script did not start (Xvfb $xvfb)"
    continue
  fi
  # The script waits for the display to end before it ends itself; allow a moment all the same.
  for _ in $(seq 100); do kill -0 "$xvfb" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$xvfb" 2>/dev/null; then
    fail "$name" "Xvfb (process $xvfb) still runs after the script ended"
    kill "$xvfb" 2>/dev/null
  fi
  if [ "$name" = term ] && [ ! -e "$out/term" ]; then
    fail "$name" "the ending signal did not reach the program"
  fi
done
[ "$failures" = 0 ] && echo "run.sh stopped its display in every case"
exit $((failures > 0))
