#!/bin/sh
# A long campaign of the saved-state reader fuzzer (not part of CI): two processes with their
# own seeds share one corpus, five million inputs each. Run from the repository's root after
# building build/fuzz and writing its seeds (see fuzz/README.md). Exits non-zero when either
# process stops on an input; the input is then in build/fuzz/artifacts/.
set -eu

RUNS="${RUNS:-5000000}"
mkdir -p build/fuzz/campaign build/fuzz/artifacts
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1

start=$(date +%s)
pids=""

for seed in 1 2; do
    build/fuzz/fuzz/QuorvelStateReaderFuzzer -seed=$seed -runs="$RUNS" -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ \
        build/fuzz/campaign build/fuzz/seeds fuzz/regressions/reader fuzz/regressions/state \
        > build/fuzz/campaign-$seed.log 2>&1 &
    pids="$pids $!"
done

status=0

for pid in $pids; do
    wait "$pid" || status=1
done

echo "$((2 * RUNS)) inputs in $(($(date +%s) - start)) s; logs in build/fuzz/campaign-1.log and campaign-2.log"
exit $status
