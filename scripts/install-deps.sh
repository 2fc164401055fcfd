#!/bin/sh
# Installs the Debian packages that are missing for one use: "demo" (build and run the editor),
# "package" (the demo's packages and what `cpack -G DEB` needs) or "test" (build and run every
# test: the demo's packages and the test tools). Prints one line per group of packages it
# installs, and apt's whole log only when apt fails. For "test" it then checks that every tool a
# test calls is there: under CI=true a missing one ends the run before the long stages.
# Usage: install-deps.sh demo|package|test
set -e

# Groups: a German name for the line it prints, then the packages.
group_build="Übersetzer und Bauwerkzeuge:g++ cmake ninja-build libncurses-dev"
group_media="Disketten- und CD-Werkzeuge:mtools dosfstools xorriso"
group_editor="Editor für F6:nano"
group_package="Paketwerkzeuge:dpkg-dev file"
group_test="Testwerkzeuge:clang libclang-rt-dev libgtest-dev tmux vim dosbox p7zip-full"
group_browser="Browser für die Web-Tests:chromium chromium-sandbox poppler-utils"
group_lint="Paketprüfung und Handbuchseiten:lintian groff-base man-db"

case "${1:-}" in
  demo) groups="$group_build|$group_media|$group_editor" ;;
  package) groups="$group_build|$group_media|$group_editor|$group_package" ;;
  test) groups="$group_build|$group_media|$group_editor|$group_package|$group_test|$group_browser|$group_lint" ;;
  *) echo "Aufruf: sh scripts/install-deps.sh demo|package|test" >&2; exit 2 ;;
esac

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=""
old_ifs=$IFS
IFS='|'
for group in $groups; do
  IFS=$old_ifs
  for package in ${group#*:}; do
    is_installed "$package" || missing="$missing $package"
  done
done
IFS=$old_ifs

if [ -n "$missing" ]; then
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
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  # sudo drops the environment: the setting that keeps apt from asking goes through env.
  apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$log" 2>&1; }
  failed() {
    cat "$log" >&2
    echo "Die Debian-Pakete konnten nicht installiert werden. Bitte als root ausführen:" >&2
    echo "  apt-get install$missing" >&2
    exit 1
  }
  echo "== Paketlisten werden geholt"
  apt update -q || failed
  IFS='|'
  for group in $groups; do
    IFS=$old_ifs
    wanted=""
    for package in ${group#*:}; do
      is_installed "$package" || wanted="$wanted $package"
    done
    [ -z "$wanted" ] && continue
    echo "== Installiere ${group%%:*}$wanted"
    # shellcheck disable=SC2086
    apt install -y -q $wanted || failed
  done
  IFS=$old_ifs
fi

[ "$1" = test ] || exit 0
# Every tool a test calls, with its package: a test that finds its tool missing fails under
# CI=true, but only after the long stages; this says it at once.
absent=""
for pair in tmux:tmux mformat:mtools mdir:mtools mcopy:mtools mlabel:mtools \
  fsck.fat:dosfstools mkfs.fat:dosfstools xorriso:xorriso 7z:p7zip-full vim:vim nano:nano \
  dosbox:dosbox chromium:chromium pdfinfo:poppler-utils clang++:clang groff:groff-base \
  man:man-db lintian:lintian cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev readelf:binutils \
  file:file; do
  # fsck.fat and mkfs.fat stand in /usr/sbin, which a normal user's PATH may lack.
  PATH="$PATH:/usr/sbin:/sbin" command -v "${pair%%:*}" >/dev/null 2>&1 ||
    absent="$absent ${pair%%:*} (${pair#*:})"
done
[ -z "$absent" ] && exit 0
echo "Es fehlen Werkzeuge der Tests:$absent" >&2
if [ "${CI:-}" = true ]; then
  exit 1
fi
echo "Die Tests, die sie brauchen, werden übersprungen." >&2
