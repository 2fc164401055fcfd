#!/bin/sh
# Times `velkora-setup --build` of the largest catalogue (300 texts of 5000 lines of about 70
# characters with TABs, runs and umlauts, as convert-bench makes them) onto the default box of
# 1.44 MB images and onto a CD image, beside `cat` of the same texts; best of three rounds each.
#   sh bench/build_command_bench.sh [BUILD-FOLDER]     (default: build)
set -e
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input: the demo's parameter file, menu and program files, and 300 texts.
for name in VA004D17.DAT VELKORA.MEN VELKORA.EXE VELKORA.BIN; do cp "$source/demo/$name" "$work/"; done
sed -i '1s/^@:/A:/' "$work/VA004D17.DAT"
awk 'BEGIN {
  srand(12345);
  split("Programm Spiel Diskette Grafik \204nderung Gr\224\341e f\201r Datei Shareware Men\201 Drucker Kopie DM 5,- Version", w, " ");
  for (f = 1; f <= 300; f++) {
    file = sprintf("'"$work"'/TEXT%03d.TXT", f);
    for (l = 0; l < 5000; l++) {
      line = "";
      while (length(line) < 66) {
        r = int(rand() * 10);
        if (r == 0) line = line "\t";
        else if (r == 1) { c = substr("- =.", int(rand() * 4) + 1, 1); n = 3 + int(rand() * 12); for (i = 0; i < n; i++) line = line c }
        else line = line w[int(rand() * 15) + 1] " ";
      }
      printf "%s\r\n", line > file;
    }
    close(file);
  }
}'
bytes=$(cat "$work"/TEXT*.TXT | wc -c)
echo "Eingabe: 300 Texte, $bytes Bytes"

best() {  # best wall-clock seconds of three runs of "$@"
  b=""
  for round in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
build_on() {  # the build onto drive $1 of the platform.ini given
  cd "$work" && "$build/velkora-setup" --build --drive "$1"
}

cat_time=$(best sh -c "cat '$work'/TEXT*.TXT > '$work/cat.out'")
rm -f "$work/cat.out"
printf '[drive B]\ntype = cd\nfile = katalog.iso\n' > "$work/platform.ini"
box_time=$(best build_on A:)
diskettes=$(ls "$work/diskettes/a" | wc -l)
cd_time=$(best build_on B:)
iso=$(stat -c %s "$work/katalog.iso")
echo "cat der Texte:                 $cat_time s"
echo "--build auf den Kasten (A:):   $box_time s ($diskettes Disketten zu 1,44 MB)"
echo "--build auf ein CD-Abbild (B:): $cd_time s ($iso Bytes)"
