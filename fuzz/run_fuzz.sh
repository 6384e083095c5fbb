#!/bin/sh
# Runs one fuzz target for a fixed number of inputs from a fixed seed, so its ctest is bounded
# and gives the same result every time. New inputs go to a scratch corpus emptied first (the
# first folder libFuzzer is given); the seed folders after it are only read.
#   run_fuzz.sh FUZZER WORK_DIR RUNS [libFuzzer options] SEED_DIR...
set -eu
fuzzer=$1 work=$2 runs=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus"
export PILLION_FUZZ_SCRATCH="$work/scratch"
exec "$fuzzer" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$@"
