#!/usr/bin/env bash
# The fuzz targets' share of the test command: builds them in build-fuzz/
# and runs each over its committed seeds and then for a few seconds more
# (FUZZ_SMOKE_SECONDS, default 5), four at a time.  Fails when a seed or
# the short run finds anything, or a target does not run.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"

seconds=${FUZZ_SMOKE_SECONDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/pelv-fuzz-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
fuzz_build_targets "$jobs"
mapfile -t targets < <(fuzz_targets)
printf '%s\n' "${targets[@]}" | xargs -P 4 -I{} bash -c 'source "$1"; fuzz_run "$2" "$3" "$4"' _ \
  "$(dirname "$0")/fuzz-lib.sh" {} "$seconds" "$work"

status=0
fuzz_header
for t in "${targets[@]}"; do
  if ! fuzz_row "$t" "$work"; then
    status=1
    sed -n '/^==[0-9]*==ERROR\|^invariant broken\|runtime error\|^SUMMARY/p' "$work/$t/log" | head -5 >&2
  fi
done
exit "$status"
