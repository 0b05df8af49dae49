#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt (as root), checks that the
# installed korvel answers --version and that its files are in place, and removes it again.
# CI runs it; it changes the machine only while it runs.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh installs a package: run it as root" >&2; exit 1; }
rm -f "$build"/korvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/korvel_*.deb)
version=$(dpkg-deb -f "$deb" Version)
remove() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvel >/dev/null 2>&1 || true; }
trap remove EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
answer=$(korvel --version)
[ "$answer" = "Korvel $version" ] || { echo "korvel --version said: $answer" >&2; exit 1; }
for f in /usr/lib/korvel/Korvel /usr/lib/korvel/libQuillon.so /usr/lib/korvel/lemsa.nls \
         /usr/share/applications/org.korvel.Korvel.desktop /usr/share/metainfo/org.korvel.Korvel.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/org.korvel.Korvel.png; do
  [ -f "$f" ] || { echo "the package did not install $f" >&2; exit 1; }
done
trap - EXIT
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvel >/dev/null
if [ -e /usr/lib/korvel ] || [ -e /usr/bin/korvel ]; then
  echo "removing the package left /usr/lib/korvel or /usr/bin/korvel behind" >&2
  exit 1
fi
echo "$deb: installs, answers \"$answer\" and removes cleanly"
