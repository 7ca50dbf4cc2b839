# Shared by fuzz.sh and fuzz-smoke.sh: builds the libFuzzer targets (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs one target in a
# work folder of its own, so that the committed seeds are only read.
# Sourced, not run.

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build=${FUZZ_BUILD:-$fuzz_root/build-fuzz}
# Undefined behaviour stops the run like a crash; leaks are findings too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

fuzz_build_targets() {
  local jobs=$1
  CC=clang CXX=clang++ cmake -S "$fuzz_root" -B "$fuzz_build" -G Ninja -DPELV_FUZZ=ON -DPELV_TESTS=OFF \
    -DPELV_SANITIZE=OFF -DPELV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_build" -j "$jobs" >/dev/null
}

fuzz_targets() {
  local bin
  for bin in "$fuzz_build"/bin/fuzz_*; do
    [ -x "$bin" ] && echo "${bin##*/fuzz_}"
  done
}

# fuzz_run TARGET SECONDS WORK: fuzzes TARGET for SECONDS, starting from its
# committed seeds (run first, each once) and keeping what it finds in
# WORK/TARGET/corpus, WORK/TARGET/findings and WORK/TARGET/log.
fuzz_run() {
  local t=$1 seconds=$2 dir=$3/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  local seeds=$fuzz_root/fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  # Standard input is not a terminal, so the door never puts one into raw
  # mode; the door interface's plain start-up messages (stdout) are closed.
  "$fuzz_build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    "$dir/corpus" $seeds </dev/null >"$dir/log" 2>&1 || true
}

# One line of the table for a target run by fuzz_run.
fuzz_row() {
  local t=$1 dir=$2/$1
  local execs corpus findings
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ -d "$fuzz_root/fuzz/corpus/$t" ]; then
    corpus=$((corpus + $(find "$fuzz_root/fuzz/corpus/$t" -type f | wc -l)))
  fi
  findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-16s %12s %8s %9s\n' "$t" "${execs:-?}" "$corpus" "$findings"
  [ -n "$execs" ] && [ "$findings" -eq 0 ]
}

fuzz_header() {
  printf '%-16s %12s %8s %9s\n' target executions corpus findings
}
