#!/bin/sh
# Sanitizer builds of the Qt-free tests (the Qt UI tests and the program tests are left out:
# an instrumented Qt would be needed for useful results). AddressSanitizer with
# UndefinedBehaviorSanitizer runs every test_* program from build-asan/; ThreadSanitizer runs
# the transport and end-to-end tests from build-tsan/. Run it inside a private network
# namespace (tools/test.sh does); any report fails the run.
set -e
cd "$(dirname "$0")/.."
jobs="$(nproc)"
# clang at -O1 with line tables only: quick to build, and the reports still name lines.
core_only="-DQX_WITH_QT=OFF -DQX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=None \
-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"

asan="-O1 -gline-tables-only -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan $core_only -DCMAKE_CXX_FLAGS="$asan" -DCMAKE_C_FLAGS="$asan" \
    -DCMAKE_EXE_LINKER_FLAGS="$asan" >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2

tsan="-O1 -gline-tables-only -fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan $core_only -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_C_FLAGS="$tsan" \
    -DCMAKE_EXE_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan -j"$jobs" --target test_link test_e2e qxr90-sim
# Kernels with many bits of mmap randomisation break older TSan runtimes; run unrandomised.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j2 -E '_NOT_BUILT'
