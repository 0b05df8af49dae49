#!/usr/bin/env bash
# Starts the simulator from its program folder. Without a display it starts a virtual one (Xvfb);
# without a sound card OpenAL Soft's null driver is used.
set -euo pipefail
program=${1:-build/program}
shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  trap '[ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true' EXIT
  n=77
  # The display is ours once its lock file names our server and its socket is there.
  ours() { [ "$(tr -d ' \n' 2>/dev/null </tmp/.X$n-lock)" = "$xvfb_pid" ] && [ -e /tmp/.X11-unix/X$n ]; }
  for _ in $(seq 10); do
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    # In a session of its own: Ctrl+C in the terminal reaches the program (which then ends as it
    # does on Esc) but not the display under it, which this script stops once the program is gone.
    setsid Xvfb :$n -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      ours && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    ours && break
    # Another server took the number since it was found free (ours then ends), or ours did not come
    # up in time: stop it and try the next number.
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    n=$((n + 1))
  done
  if [ -z "$xvfb_pid" ]; then
    echo "No display found, and no virtual display (Xvfb) could be started." >&2
    exit 1
  fi
  echo "No display found: starting the simulator on a virtual display (Xvfb :$n, 1280x720)."
  export DISPLAY=:$n
fi
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! { [ -d /dev/snd ] && ls /dev/snd/pcm* >/dev/null 2>&1; } \
   && [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  echo "No sound card found: using OpenAL Soft's null driver (no sound)."
  export ALSOFT_DRIVERS=null
fi
# Software rendering (no GPU device) cannot afford four-sample multisampling at full screen; turn it
# off the way a driver's control panel would, unless the user chose otherwise.
if [ -z "${QUILLON_MSAA:-}" ] && ! ls /dev/dri/renderD* >/dev/null 2>&1; then
  echo "No GPU found: rendering in software with multisampling off (set QUILLON_MSAA to change it)."
  export QUILLON_MSAA=0
fi
if [ -z "${xvfb_pid:-}" ]; then
  exec "$program/Korvel" "$@"
fi
# The virtual display is ours to stop, so the program runs as a child (not by exec, which would
# drop the trap above): however it ends, and when this script is told to end, the display goes with
# it. An ending signal is passed on to the program, which then ends the way it ends on its own.
"$program/Korvel" "$@" <&0 &
korvel_pid=$!
for signal in INT TERM HUP; do
  trap 'kill -'"$signal"' "$korvel_pid" 2>/dev/null || true' "$signal"
done
status=0
while :; do
  wait "$korvel_pid" && status=0 || status=$?
  # A signal caught above interrupts the wait; the program may still be running.
  kill -0 "$korvel_pid" 2>/dev/null || break
done
exit "$status"
