#!/bin/sh
# Runs every benchmark program in BUILD_DIR/bench (`make bench`), then prints the lines in which
# each program sets its figures beside their references and targets. The window cases of the
# start-up benchmark need a display: without one they run under xvfb-run when it is installed.
# Pin a run to one core with e.g. BENCH_PREFIX="taskset -c 3" (the software renderer's
# benchmarks then run on that core only, which slows them down).
set -u
build_dir=${1:-build/release}
out="$build_dir/bench-results.txt"
: > "$out"
for b in "$build_dir"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b" | tee -a "$out"
  run=""
  if [ "$(basename "$b")" = bench_startup ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    run="xvfb-run -a"
  fi
  # shellcheck disable=SC2086
  $run ${BENCH_PREFIX:-} "$b" --benchmark_color=false 2>&1 | tee -a "$out"
done
echo
echo "== Each figure beside its reference and target"
# (the benchmarks' own reporters colour their tables; the escapes are taken out here)
sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -E "target|reference|real time|over the bare"
