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

# 3. The fuzzers under AddressSanitizer and UndefinedBehaviorSanitizer: the reader fuzzer
#    (bytes to tree, the saved-state reader alone), the state fuzzer (setStateInformation of
#    the whole plug-in) and the VST3 state fuzzer (component states handed to the built VST3,
#    through the framework's wrapper and on to the reader). First every input a fuzzer has ever
#    stopped on (fuzz/regressions) is replayed through all three, then each runs a fixed number
#    of inputs from a fixed seed, so the verdict is the same on every run. A crash, a leak, a
#    sanitizer report, a time-out or a broken invariant fails. Only the fuzzers, the VST3 and
#    the seed writer are built.
stage "fuzzers under address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_HOST_CHECK=OFF \
    -DQUORVEL_SANITIZE="address;undefined;fuzzer-no-link"
cmake --build build/fuzz --parallel "$JOBS" --target QuorvelStateReaderFuzzer QuorvelStateFuzzer \
    QuorvelVst3StateFuzzer QuorvelStateSeeds
VST3_FUZZER=build/fuzz/fuzz/QuorvelVst3StateFuzzer_artefacts/RelWithDebInfo/QuorvelVst3StateFuzzer
rm -rf build/fuzz/seeds build/fuzz/vst3-seeds build/fuzz/corpus build/fuzz/artifacts
mkdir -p build/fuzz/corpus/reader build/fuzz/corpus/state build/fuzz/corpus/vst3 build/fuzz/artifacts
build/fuzz/fuzz/QuorvelStateSeeds build/fuzz/seeds build/fuzz/vst3-seeds
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1
for fuzzer in build/fuzz/fuzz/QuorvelStateReaderFuzzer build/fuzz/fuzz/QuorvelStateFuzzer "$VST3_FUZZER"; do
    "$fuzzer" -timeout=10 -rss_limit_mb=2048 fuzz/regressions/reader/* fuzz/regressions/state/* fuzz/regressions/vst3/*
done
build/fuzz/fuzz/QuorvelStateReaderFuzzer -seed=1 -runs=500000 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
    build/fuzz/corpus/reader build/fuzz/seeds fuzz/regressions/reader fuzz/regressions/state
build/fuzz/fuzz/QuorvelStateFuzzer -seed=1 -runs=5000 -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
    build/fuzz/corpus/state build/fuzz/seeds fuzz/regressions/state fuzz/regressions/reader
"$VST3_FUZZER" -seed=1 -runs=5000 -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 \
    build/fuzz/corpus/vst3 build/fuzz/vst3-seeds fuzz/regressions/vst3
unset UBSAN_OPTIONS ASAN_OPTIONS

# 4. The state stress and serialisation tests under ThreadSanitizer: the audio, editor and host
#    threads on one processor (and two instances drawing at once), then saves and restores from
#    host threads while the audio thread plays; a data race, a lock-order inversion, a deadlock
#    or a mixed state fails. Only those tests are built.
stage "state stress and serialisation tests under thread sanitizer"
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_SANITIZE=thread -DQUORVEL_BUILD_HOST_CHECK=OFF
cmake --build build/tsan --parallel "$JOBS" --target QuorvelStressTests QuorvelStateSerialisationTests
QUORVEL_STRESS_SECONDS=5 ctest --test-dir build/tsan -R '^State(Stress|Serialisation)$' --timeout 300

echo
echo "All test stages passed."
