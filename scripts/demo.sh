#!/bin/sh
# Builds velkora-setup and starts it on a fresh copy of the demo catalogue in scratch/demo.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh demo
cmake -S . -B build -G Ninja -DVELKORA_TESTS=OFF >/dev/null
# The man pages too, so that `cmake --install build` finds everything it installs.
cmake --build build --target velkora-setup velkora-view velkora-dump velkora-man-pages
rm -rf scratch/demo
mkdir -p scratch
cp -r demo scratch/demo
cd scratch/demo
exec ../../build/velkora-setup
