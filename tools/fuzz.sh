#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ and runs each for a
# bounded time (seconds, default 12) from its committed seeds. New inputs go to
# build-fuzz/corpus/<target>/, crashing inputs to build-fuzz/artifacts/; any finding fails.
# Usage: tools/fuzz.sh [seconds] [target...]
set -e
cd "$(dirname "$0")/.."
seconds="${1:-12}"
[ $# -gt 0 ] && shift
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
targets="$*"
[ -n "$targets" ] || targets="$(ls tests/fuzz/corpus)"
mkdir -p build-fuzz/artifacts
for t in $targets; do
    mkdir -p "build-fuzz/corpus/$t"
    echo "fuzz_$t: ${seconds} s"
    UBSAN_OPTIONS=print_stacktrace=1 "build-fuzz/fuzz_$t" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
        2>"build-fuzz/fuzz_$t.log" || { tail -n 60 "build-fuzz/fuzz_$t.log"; exit 1; }
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec' "build-fuzz/fuzz_$t.log"
done
