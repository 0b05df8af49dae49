#!/usr/bin/env bash
# The style of the project's own sources, as `make format`, `make lint` and CI use it.
#
#   scripts/lint.sh format          rewrites every project source in the repository's .clang-format
#   scripts/lint.sh check-format    fails when a source differs from .clang-format (names the files)
#   scripts/lint.sh tidy [folder]   runs clang-tidy (.clang-tidy) over every project translation unit,
#                                   in parallel, from the compile commands of a clang tree that it
#                                   configures in [folder] (build-lint by default; nothing is built)
#   scripts/lint.sh layers          the include arrows between folders (scripts/check-layers.py)
#   scripts/lint.sh all [folder]    check-format, layers and tidy: what `make lint` and CI run
#
# The project's sources are the C++ files git knows, less the two that compile the stb decoders'
# implementation (third-party code; their own lines are two #defines and two #includes).
# LINT_JOBS sets the number of clang-tidy processes (the number of cores by default); LINT_FILES, a regular expression
# on the path from the repository's root, limits clang-tidy to the files it matches (LINT_FILES=bridge/d3d/).
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
RUN_CLANG_TIDY=${RUN_CLANG_TIDY:-run-clang-tidy-14}
CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
JOBS=${LINT_JOBS:-$(nproc)}
THIRD_PARTY='^(bridge/image/stb_impl\.cpp|station/stb_impl\.cpp|tests/content_data/stb_image_impl\.cpp)$'

sources() {
  git ls-files -- '*.cpp' '*.h' | grep -Ev "$THIRD_PARTY"
}

format() {
  sources | xargs -r "$CLANG_FORMAT" -i --style=file
}

check_format() {
  local bad=()
  while IFS= read -r f; do
    if ! "$CLANG_FORMAT" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
  done < <(sources)
  if ((${#bad[@]})); then
    echo "lint: ${#bad[@]} file(s) differ from .clang-format (make format rewrites them):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    return 1
  fi
  echo "lint: every source matches .clang-format"
}

tidy() {
  local tree=${1:-build-lint}
  # Configure only: the compile commands are written at configure time. A clang tree, so that the
  # commands carry no option clang does not know; the fuzz targets are included.
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  # run-clang-tidy takes regular expressions on the paths of the database's entries: every
  # translation unit of the tree but the third-party ones.
  local files
  files="^$(pwd)/(?!bridge/image/stb_impl\\.cpp|station/stb_impl\\.cpp|tests/content_data/stb_image_impl\\.cpp)${LINT_FILES:-}"
  local log
  log=$(mktemp)
  if ! "$RUN_CLANG_TIDY" -clang-tidy-binary "$(command -v "$CLANG_TIDY")" -p "$tree" -j "$JOBS" -quiet \
    "$files" >"$log" 2>&1; then
    # The findings, once each (a header's finding comes back with every file that includes it).
    sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u >&2 || cat "$log" >&2
    echo "lint: clang-tidy reported the findings above" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "lint: clang-tidy found nothing"
}

layers() {
  python3 scripts/check-layers.py --quiet
  echo "lint: no upward include and no circle between folders"
}

case "${1:-all}" in
  format) format ;;
  check-format) check_format ;;
  tidy) tidy "${2:-}" ;;
  layers) layers ;;
  all)
    status=0
    check_format || status=1
    layers || status=1
    tidy "${2:-}" || status=1
    exit $status
    ;;
  *)
    echo "usage: $0 [format|check-format|tidy [folder]|layers|all [folder]]" >&2
    exit 2
    ;;
esac
