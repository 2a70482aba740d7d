#!/bin/sh
# Configures and builds into build/: every target, or only the targets named
# (tools/build.sh qxr90 qxr90-sim).
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    for t in "$@"; do set -- "$@" --target "$t"; shift; done
fi
cmake --build build -j"$(nproc)" "$@"
