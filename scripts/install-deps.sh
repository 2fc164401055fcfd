#!/bin/sh
# Installs the Debian packages that are missing for one use: "demo" (build and run the editor),
# "package" (the demo's packages and what `cpack -G DEB` needs) or "test" (build and run every
# test: the demo's packages and the test tools).
# Usage: install-deps.sh demo|package|test
set -e
demo_packages="g++ cmake ninja-build libncurses-dev mtools dosfstools nano"
package_packages="$demo_packages dpkg-dev file"
test_packages="$demo_packages clang libclang-rt-dev libgtest-dev tmux vim dosbox chromium chromium-sandbox poppler-utils dpkg-dev file"
case "${1:-}" in
  demo) packages=$demo_packages ;;
  package) packages=$package_packages ;;
  test) packages=$test_packages ;;
  *) echo "Aufruf: sh scripts/install-deps.sh demo|package|test" >&2; exit 2 ;;
esac
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo="sudo"
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  sudo="sudo"  # asks for the password
else
  echo "Es fehlen Debian-Pakete. Bitte als root ausführen:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi
echo "== Installiere:$missing"
# sudo may be there without the right to use it (not in the sudoers file): the same line as above.
if ! $sudo apt-get update -qq ||
   ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing; then
  echo "Die Debian-Pakete konnten nicht installiert werden. Bitte als root ausführen:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi
