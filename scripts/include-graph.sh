#!/bin/sh
# Prints the include graph between the folders of src/ (each part of platform/ counts as a folder
# of its own) and fails when folders include each other round in a loop, naming the includes
# that make it; and when the machine includes the system above it (platform/ anything outside
# platform/) or the console anything but the text rules. Usage: sh scripts/include-graph.sh [src folder]; part of ctest (label unit).
set -eu
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

# One line per include between two folders: "from-folder to-folder file included-path". An
# include is a path below src/ or beside the including file; anything else (the generated
# version.h, system headers) is no folder of ours.
find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sed 's|^\./||' | sort |
  while read -r file; do
    dir=$(dirname "$file")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while read -r included; do
        if [ -f "$included" ]; then
          target=$included
        elif [ -f "$dir/$included" ]; then
          target=$dir/$included
        else
          continue
        fi
        echo "$file $target"
      done
  done |
  awk '
    # src/main.cpp is the top; platform/X/... is platform/X; A/... is A.
    function folder(path,   parts, n) {
      n = split(path, parts, "/")
      if (n == 1) return "(top)"
      if (parts[1] == "platform" && n > 2) return "platform/" parts[2]
      return parts[1]
    }
    {
      from = folder($1); to = folder($2)
      folders[from] = 1; folders[to] = 1
      if (from == to) next
      if (!((from, to) in edge)) edge[from, to] = $1 " includes " $2
      reach[from, to] = 1
    }
    END {
      count = 0
      for (f in folders) names[++count] = f
      # Sorted by name, for a stable print.
      for (i = 2; i <= count; i++)
        for (j = i; j > 1 && names[j - 1] > names[j]; j--) {
          t = names[j]; names[j] = names[j - 1]; names[j - 1] = t
        }
      print "Include graph between the folders of src/ (folder: the folders it includes)"
      for (i = 1; i <= count; i++) {
        line = ""
        for (j = 1; j <= count; j++)
          if ((names[i], names[j]) in edge) line = line " " names[j]
        printf "  %s:%s\n", names[i], line
      }
      # Which folder reaches which (Warshall).
      for (k = 1; k <= count; k++)
        for (i = 1; i <= count; i++)
          if ((names[i], names[k]) in reach)
            for (j = 1; j <= count; j++)
              if ((names[k], names[j]) in reach) reach[names[i], names[j]] = 1
      loops = 0
      for (i = 1; i <= count; i++)
        for (j = 1; j <= count; j++) {
          a = names[i]; b = names[j]
          if (!((a, b) in edge) || !((b, a) in reach)) continue
          if (loops++ == 0) print "LOOP: these includes lie on a loop between folders:"
          printf "  %s -> %s (%s)\n", a, b, edge[a, b]
        }
      # The machine stands below the system; the console uses only the text rules.
      for (i = 1; i <= count; i++)
        for (j = 1; j <= count; j++) {
          a = names[i]; b = names[j]
          if (!((a, b) in edge)) continue
          if ((a ~ /^platform\// && b !~ /^platform\//) ||
              (a == "platform/console" && b != "platform/text")) {
            if (strays++ == 0) print "WRONG WAY: these includes go against the layers:"
            printf "  %s -> %s (%s)\n", a, b, edge[a, b]
          }
        }
      if (loops || strays) exit 1
      print "No loop between folders; the machine includes nothing above it."
    }'
