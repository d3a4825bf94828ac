#!/bin/sh
# Sets up this machine, builds everything and runs the whole test suite.
# Exits non-zero as soon as any stage fails.
set -eu

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

"$ROOT/scripts/setup.sh"

JOBS="$(nproc)"
export CTEST_OUTPUT_ON_FAILURE=1

stage()
{
    echo
    echo "==== $* ===="
}

# 1. The plug-in, its tests and the host check, as a developer builds them.
stage "build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test --parallel "$JOBS"
ctest --test-dir build/test --parallel "$JOBS" --timeout 600

# 2. The engine, the processor (its hostile-project table included) and the built VST3 loaded by
#    the host check, under AddressSanitizer and UndefinedBehaviorSanitizer, with clang: a report
#    fails. The window tests and the stress test are left to stages 1 and 4.
stage "engine, processor and VST3 host check under address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUORVEL_SANITIZE="address;undefined"
cmake --build build/asan --parallel "$JOBS" --target QuorvelEngineTests QuorvelProcessorTests QuorvelHostCheck
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    ctest --test-dir build/asan --parallel "$JOBS" --timeout 600 -E '_NOT_BUILT$|^State(Stress|Serialisation)'

# 3. The state fuzzer: libFuzzer mutates project blobs for a minute under AddressSanitizer and
#    UndefinedBehaviorSanitizer; a crash, a leak, a sanitizer report or a broken invariant fails.
#    Only the fuzzer and its seed writer are built.
stage "state fuzzer under address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_HOST_CHECK=OFF \
    -DQUORVEL_SANITIZE="address;undefined;fuzzer-no-link"
cmake --build build/fuzz --parallel "$JOBS" --target QuorvelStateFuzzer QuorvelStateSeeds
rm -rf build/fuzz/seeds build/fuzz/corpus build/fuzz/artifacts
mkdir -p build/fuzz/corpus build/fuzz/artifacts
build/fuzz/fuzz/QuorvelStateSeeds build/fuzz/seeds
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    build/fuzz/fuzz/QuorvelStateFuzzer -max_total_time=60 -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 build/fuzz/corpus build/fuzz/seeds

# 4. The state stress test under ThreadSanitizer: the audio, editor and host threads on one
#    processor; a data race, a lock-order inversion or a deadlock fails. Only that test is built.
stage "state stress test under thread sanitizer"
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_SANITIZE=thread -DQUORVEL_BUILD_HOST_CHECK=OFF
cmake --build build/tsan --parallel "$JOBS" --target QuorvelStressTests
QUORVEL_STRESS_SECONDS=5 ctest --test-dir build/tsan -R '^StateStress$' --timeout 300

echo
echo "All test stages passed."
