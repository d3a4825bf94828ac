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

# 2. The engine under AddressSanitizer and UndefinedBehaviorSanitizer: undefined behaviour fails.
stage "engine under address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build/asan-engine -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUORVEL_SANITIZE="address;undefined" -DQUORVEL_BUILD_PLUGIN=OFF
cmake --build build/asan-engine --parallel "$JOBS"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    ctest --test-dir build/asan-engine --parallel "$JOBS" --timeout 600

echo
echo "All test stages passed."
