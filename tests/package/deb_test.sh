#!/bin/sh
# Makes the Debian package of a build folder with cpack, unpacks it into a scratch folder (it is
# never installed on the machine) and looks at it: the programs run, the man pages and the sample
# platform.ini are in it, and the dependencies hold the terminal library and the diskette tools.
# Usage: deb_test.sh BUILD_FOLDER
set -u
build=$1
missing=""
for tool in cpack dpkg-deb dpkg-shlibdeps readelf groff lintian; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "needed but missing:$missing (Debian packages cmake, dpkg, dpkg-dev, binutils, groff-base, lintian)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$scratch"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"

# Debian's own check of the package: no error, no warning.
# lintian leaves files of its own in the temporary folder: it gets the scratch folder as that.
TMPDIR="$scratch" lintian "$deb" >"$scratch/lintian.txt" 2>&1
complaints=$(grep -E '^[EW]: ' "$scratch/lintian.txt")
[ -z "$complaints" ] || fail "lintian: $complaints"
[ -f "$scratch/root/usr/share/doc/velkora-setup/copyright" ] || fail "no copyright file"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libncursesw6 mtools dosfstools xorriso; do
  echo "$depends" | grep -q "$needed" || fail "Depends lacks $needed"
done
# The demo's editor for F6 is nano, which a minimal Debian lacks: apt brings what is recommended.
dpkg-deb -f "$deb" Recommends | grep -q nano || fail "Recommends lacks nano"

for program in velkora-setup velkora-view velkora-dump; do
  binary="$scratch/root/usr/bin/$program"
  [ -x "$binary" ] || fail "$program is not in /usr/bin"
  version=$("$binary" --version) || fail "$program --version failed"
  echo "$version" | grep -q "^$program [0-9]" || fail "$program --version printed '$version'"
  usage=$("$binary" --help) || fail "$program --help failed"
  echo "$usage" | grep -q "^Aufruf: $program" || fail "$program --help is not German: $usage"
  echo "$usage" | grep -q "Endestatus" || fail "$program --help names no exit codes"
  width=$(printf '%s\n' "$usage" | LC_ALL=C.UTF-8 wc -L)
  [ "$width" -le 80 ] || fail "$program --help has a line of $width columns, more than a terminal"
  if readelf -S "$binary" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
  [ -f "$scratch/root/usr/share/man/man1/$program.1.gz" ] || fail "no man page for $program"
  zcat "$scratch/root/usr/share/man/man1/$program.1.gz" | grep -q '^\.SH ENDESTATUS' ||
    fail "the man page of $program names no exit codes"
  # A path or program name broken at a line end cannot be copied from the page.
  for width in $(seq 50 2 110); do
    broken=$(zcat "$scratch/root/usr/share/man/man1/$program.1.gz" |
      groff -k -man -Tutf8 -P-cbou -rLL=${width}n 2>&1 | grep -E '(/[^ ]*|velkora|platform)‐$')
    [ -z "$broken" ] || fail "the man page of $program at $width columns breaks: $broken"
  done
done
[ -f "$scratch/root/usr/share/man/man5/velkora.men.5.gz" ] || fail "no man page velkora.men(5)"
# What a dealer meets on the command line is German and ends with the documented status.
bin="$scratch/root/usr/bin"
expect() {  # status, text on the error output, then the command
  want=$1 text=$2
  shift 2
  "$@" >"$scratch/out.txt" 2>"$scratch/err.txt"
  got=$?
  [ "$got" = "$want" ] || fail "$* ended with $got instead of $want: $(cat "$scratch/err.txt")"
  grep -q "$text" "$scratch/err.txt" || fail "$* did not say '$text': $(cat "$scratch/err.txt")"
}
for program in velkora-setup velkora-view; do
  expect 1 "Terminal sein" "$bin/$program" </dev/null
done
expect 2 "^Aufruf: velkora-view" "$bin/velkora-view" --unbekannt
[ -s "$scratch/out.txt" ] && fail "velkora-view puts its usage for a wrong call on the output"
expect 2 "fehlt.DAT kann nicht gelesen werden: Datei nicht gefunden" \
  "$bin/velkora-dump" "$scratch/fehlt.DAT"
expect 2 "kann nicht gelesen werden: keine Datei" "$bin/velkora-dump" "$scratch"
if [ -w /dev/full ]; then
  expect 2 "Ausgabe kann nicht geschrieben werden" \
    sh -c '"$1" "$2" >/dev/full' - "$bin/velkora-dump" "$scratch/root/usr/share/doc/velkora-setup/demo/VELKORA.MEN"
  # --help and --version that cannot reach their reader are no success either.
  for call in "velkora-setup 1" "velkora-view 1" "velkora-dump 2"; do
    set -- $call
    for option in --help --version; do
      expect "$2" "Ausgabe kann nicht geschrieben werden" \
        sh -c '"$1" "$2" >/dev/full' - "$bin/$1" "$option"
    done
  done
fi

doc="$scratch/root/usr/share/doc/velkora-setup"
[ -f "$doc/platform.ini" ] || fail "no sample platform.ini"
grep -q '^\[drive A\]' "$doc/platform.ini" || fail "the sample platform.ini has no drive section"
[ -f "$doc/README.md" ] || fail "no README"
[ -f "$doc/demo/VA004D17.DAT" ] || fail "no demo catalogue"
# The dealer copies the demo folder whole: nothing of the source tree's own goes with it.
stray=$(find "$doc" -name '.*' | head -n 1)
[ -z "$stray" ] || fail "the package holds the source tree's file $stray"
echo "package ok: $(basename "$deb")"
