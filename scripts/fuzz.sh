#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, default
# 25: 18 targets in about 8 minutes) from the seed corpus in tests/fuzz/corpus. The checked-in corpus is not changed; a crash
# leaves its input in build-fuzz/crashes and fails the run.
set -e
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-25}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELKORA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz-all
count=$(ls build-fuzz/fuzz-* 2>/dev/null | grep -c . || true)
echo "fuzz: $count targets, ${seconds} s each, about $((count * seconds / 60 + 1)) min"
mkdir -p build-fuzz/crashes
failed=0
passed=0
for target in build-fuzz/fuzz-*; do
  name=${target#build-fuzz/fuzz-}
  work=$(mktemp -d)
  # The targets' scratch folders go into a temporary folder of their own, removed after the run.
  scratch=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$work/"
  start=$(date +%s)
  if TMPDIR="$scratch" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
      -artifact_prefix=build-fuzz/crashes/"$name"- "$work" >"build-fuzz/$name.log" 2>&1; then
    passed=$((passed + 1))
    result=ok
  else
    failed=$((failed + 1))
    result=CRASH
    tail -40 "build-fuzz/$name.log"
  fi
  runs=$(grep -o 'Done [0-9]* runs' "build-fuzz/$name.log" | tail -1)
  echo "fuzz $name: $result, $(( $(date +%s) - start )) s, ${runs:-no summary}"
  rm -rf "$work" "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
