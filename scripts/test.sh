#!/bin/sh
# Builds and runs every test: once in a normal build, the unit tests once more with only the plain
# branches of the vectorised code, every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a bounded time.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stage() { echo; echo "== $(date +%H:%M:%S) $*"; }
# Runs ctest in a build folder, then names every test it skipped with the reason, one line each.
run_ctest() {
  folder=$1
  shift
  status=0
  temporary=${TMPDIR:-/tmp}
  ls -A "$temporary" >"$folder/temporary-before.txt"
  (cd "$folder" && ctest --output-on-failure -j "$jobs" --output-junit "$PWD/ctest-junit.xml" "$@") ||
    status=$?
  sh scripts/report-skips.sh "$folder/ctest-junit.xml"
  # A test cleans up after itself: what the stage left in the temporary folder is named.
  ls -A "$temporary" | grep -vxF -f "$folder/temporary-before.txt" | sed "s|^|  im temporären Ordner zurückgelassen: $temporary/|" || true
  return $status
}

stage "Pakete prüfen (Compiler, CMake, ncurses, mtools, dosfstools, Testwerkzeuge)"
sh scripts/install-deps.sh test

stage "Normaler Build: Programme und Tests"
cmake -S . -B build -G Ninja -DVELKORA_TESTS=ON >/dev/null
cmake --build build
stage "Normaler Build: alle Tests (unit, session, terminal, package)"
run_ctest build

stage "Ohne SSE2-Zweige (VELKORA_PLAIN_PATH): Unit-Tests (Umwandlung, Satzformat, Zeilenleser)"
cmake -S . -B build-plain -G Ninja -DVELKORA_TESTS=ON -DVELKORA_PLAIN_PATH=ON >/dev/null
cmake --build build-plain --target velkora-unit-tests velkora-dump
run_ctest build-plain -L unit

stage "AddressSanitizer + UndefinedBehaviorSanitizer: Programme und Tests"
cmake -S . -B build-sanitize -G Ninja -DVELKORA_TESTS=ON -DVELKORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize
stage "AddressSanitizer + UndefinedBehaviorSanitizer: alle Tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-sanitize

stage "Fuzzing: jedes Ziel ${FUZZ_SECONDS:-25} s"
sh scripts/fuzz.sh
