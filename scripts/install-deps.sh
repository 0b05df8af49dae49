#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, where they are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libopenal-dev libstb-dev libpango1.0-dev libcairo2-dev libfontconfig-dev
  fonts-noto-core libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 python3
  xvfb xauth xdotool imagemagick x11-xkb-utils x11-utils
  desktop-file-utils appstream dpkg-dev
  libcpp-httplib-dev nlohmann-json3-dev libsodium-dev libsqlite3-dev libssl-dev zlib1g-dev libpqxx-dev postgresql
  chromium nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The station's browser test installs Playwright's driver with npm (into the build tree); a Node.js
# that brings its own npm needs no package for it.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
