#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: builds the libFuzzer targets in
# build-fuzz/ and runs each for the given number of seconds (default 600),
# at most FUZZ_JOBS (default 4) at a time, starting from its seeds in
# fuzz/corpus/<target>/.  Prints one table (executions, corpus size,
# findings per target) and exits non-zero when anything was found.  The
# work folder (FUZZ_WORK, default build-fuzz/fuzz-work/) keeps each
# target's log, grown corpus and findings.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"

seconds=${1:-600}
shift || true
jobs=${FUZZ_JOBS:-4}
work=${FUZZ_WORK:-$fuzz_build/fuzz-work}

fuzz_build_targets 8
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets)
mkdir -p "$work"

running=0
for t in "${targets[@]}"; do
  [ -x "$fuzz_build/bin/fuzz_$t" ] || { echo "no such target: $t" >&2; exit 2; }
  fuzz_run "$t" "$seconds" "$work" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
echo "fuzzing, $seconds s per target, $(date -u '+%Y-%m-%d %H:%M UTC'), work folder $work"
fuzz_header
for t in "${targets[@]}"; do
  fuzz_row "$t" "$work" || status=1
done
if [ "$status" -ne 0 ]; then
  echo "findings (or a target that did not run): see $work/<target>/findings and log" >&2
fi
exit "$status"
