#!/usr/bin/env bash
# Playwright's driver for the station's browser test, installed once into the build tree (no browser
# is downloaded: the test drives Debian's chromium).
set -euo pipefail
dir=$1
version=1.57.0
if [ -f "$dir/node_modules/playwright-core/package.json" ] &&
  grep -q "\"version\": \"$version\"" "$dir/node_modules/playwright-core/package.json"; then
  exit 0
fi
command -v npm >/dev/null || { echo "npm is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "chromium is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$dir"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$dir" --no-audit --no-fund --no-save \
  "playwright-core@$version" >"$dir/npm.log" 2>&1 || { cat "$dir/npm.log" >&2; exit 1; }
