#!/usr/bin/env bash
# Runs every fuzz target of a build folder over its seed corpus and then for the given number of
# seconds more. A finding stops with a failure and leaves the crashing input in build/fuzz-findings.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
findings="$build/fuzz-findings"
mkdir -p "$findings"
status=0
run_one() {
  local name=$1 corpus=$2 seconds=$3 build=$4 findings=$5
  local exe
  exe=$(find "$build" -type f -name "$name" -perm -u+x | head -1)
  [ -n "$exe" ] || { echo "fuzz: $name not built"; return 1; }
  local work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  echo "fuzz: $name over $corpus, then ${seconds}s"
  "$exe" -runs=0 "$corpus" >"$build/fuzz-$name.log" 2>&1 || { tail -40 "$build/fuzz-$name.log"; return 1; }
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/$name-" \
    "$work" "$corpus" >>"$build/fuzz-$name.log" 2>&1 || { tail -40 "$build/fuzz-$name.log"; return 1; }
  echo "fuzz: $name clean ($(grep -c '' "$build/fuzz-$name.log") log lines)"
}
export -f run_one
grep '=' "$build/fuzzers.txt" | while IFS='=' read -r name corpus; do
  printf '%s\t%s\n' "$name" "$corpus"
done > "$build/fuzzers.tsv"
if [ -s "$build/fuzzers.tsv" ]; then
  xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" '"$seconds"' '"$build"' '"$findings" < "$build/fuzzers.tsv" || status=1
fi
exit $status
