#!/bin/sh
# Sanitizer builds of the Qt-free tests (the Qt UI tests and the program tests are left out:
# an instrumented Qt would be needed for useful results). AddressSanitizer with
# UndefinedBehaviorSanitizer runs every test_* program from build-asan/; ThreadSanitizer runs
# the transport and end-to-end tests from build-tsan/. Run it inside a private network
# namespace (tools/test.sh does); any report fails the run.
set -e
cd "$(dirname "$0")/.."
jobs="$(nproc)"

# Runs each named test program once, two at a time, each within 15 minutes: one process per
# program instead of one per test case saves the sanitizer runtimes' start-up.
run_programs() {
    printf '%s\n' "$@" | wrap="${wrap:-}" xargs -P2 -I{} sh -c \
        '$wrap timeout 900 "{}" --gtest_brief=1 >"{}.log" 2>&1 || { cat "{}.log"; echo "FAILED: {}"; exit 1; }'
}
# clang at -O1 with line tables only: quick to build, and the reports still name lines.
core_only="-DQX_WITH_QT=OFF -DQX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=None \
-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"

asan="-O1 -gline-tables-only -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan $core_only -DCMAKE_CXX_FLAGS="$asan" -DCMAKE_C_FLAGS="$asan" \
    -DCMAKE_EXE_LINKER_FLAGS="$asan" >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# shellcheck disable=SC2046
run_programs $(find build-asan -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort)
echo "AddressSanitizer and UBSan: every test_* program passed"

tsan="-O1 -gline-tables-only -fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan $core_only -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_C_FLAGS="$tsan" \
    -DCMAKE_EXE_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-tsan -j"$jobs" --target test_link test_e2e qxr90-sim
# Kernels with many bits of mmap randomisation break older TSan runtimes; run unrandomised.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
wrap="setarch $(uname -m) -R"
run_programs build-tsan/test_link build-tsan/test_e2e
echo "ThreadSanitizer: test_link and test_e2e passed"
