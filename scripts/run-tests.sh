#!/usr/bin/env bash
# Runs the test suite of one build folder through CTest, with what the tests need: a display
# (a private Xvfb when there is none), OpenAL Soft's null driver and no blocking message boxes.
set -euo pipefail
build=${1:-build}
shift || true
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export KORVEL_NO_MESSAGE_BOXES=1
# Tests run side by side; each software-rendered window drawing with every core would crowd the
# machine, so llvmpipe gets two threads per process unless told otherwise.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    break
  done
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X${DISPLAY#:} ] && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null || true' EXIT
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 "$@"
