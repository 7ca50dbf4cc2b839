#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite twice:
# a normal build (build/) and an AddressSanitizer + UBSan build (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # PELV_CTEST_EXCLUDE: a ctest label left out of this build's run.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 ${PELV_CTEST_EXCLUDE:+-LE "$PELV_CTEST_EXCLUDE"})
}

echo "== normal build"
run_suite build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
# The Windows programs under Wine (label wine) are the same in both builds:
# they run once, in the normal one.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PELV_CTEST_EXCLUDE=wine run_suite build-asan -DPELV_SANITIZE=ON
echo "== fuzz targets over their seeds (clang, ASan + UBSan)"
./scripts/fuzz-smoke.sh
