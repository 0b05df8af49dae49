#!/usr/bin/env bash
# Runs every fuzz target of a build folder over its seed corpus and then for the given number of
# seconds more, as many targets at a time as there are cores, at most four (FUZZ_JOBS). A finding
# fails the run and leaves the input that caused it in <build>/fuzz-findings; each target's log is
# <build>/fuzz-<name>.log.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores < 4 ? (cores < 2 ? 1 : cores) : 4))}
findings="$build/fuzz-findings"
mkdir -p "$findings"
[ -s "$build/fuzzers.txt" ] || { echo "fuzz: $build/fuzzers.txt lists no target (configure with -DKORVEL_FUZZ=ON)"; exit 1; }

# The device targets draw: give them a private display when there is none, and no sound card.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 141 189); do
    { [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; } && continue
    Xvfb :$n -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    break
  done
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

run_one() {
  local name=$1 corpus=$2 seconds=$3 build=$4 findings=$5
  local exe log="$build/fuzz-$name.log"
  exe=$(find "$build" -type f -name "$name" -perm -u+x | head -1)
  [ -n "$exe" ] || { echo "fuzz: $name not built"; return 1; }
  [ -d "$corpus" ] || { echo "fuzz: $name: no seed corpus at $corpus"; return 1; }
  # New inputs found here go to a work folder; the seeds in the repository stay as they are.
  local work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  # The targets' own messages (refused files, device notes) are dropped; libFuzzer's and the
  # sanitizers' reports still reach the log.
  local common=(-timeout=20 -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1
                "-artifact_prefix=$findings/$name-")
  local start=$SECONDS
  if ! "$exe" "${common[@]}" -runs=0 "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name FAILED on its seed corpus"; tail -40 "$log"; return 1
  fi
  if ! "$exe" "${common[@]}" -max_total_time="$seconds" "$work" "$corpus" >>"$log" 2>&1; then
    echo "fuzz: $name FAILED (finding in $findings)"; tail -40 "$log"; return 1
  fi
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  echo "fuzz: $name clean: seeds and ${seconds}s, ${runs:-?} inputs in $((SECONDS - start))s"
}
export -f run_one

status=0
# xargs appends each name and corpus after the fixed arguments: $0..$2 are fixed, $3 $4 the target.
while IFS='=' read -r name corpus; do
  if [ -n "$name" ]; then printf '%s\0%s\0' "$name" "$corpus"; fi
done < "$build/fuzzers.txt" |
  xargs -0 -n 2 -P "$jobs" bash -c 'run_one "$3" "$4" "$0" "$1" "$2"' "$seconds" "$build" "$findings" || status=1
[ $status -eq 0 ] && echo "fuzz: every target clean" || echo "fuzz: FAILED"
exit $status
