#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite: the
# Windows build (build-win/, its unit tests under Wine), a normal build
# (build/) and an AddressSanitizer + UBSan build (build-asan/).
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

# First, so that the Windows programs are there for the tests that start
# them under Wine from the Linux builds.
echo "== Windows build (MinGW-w64) and its unit tests under Wine"
./scripts/build-windows.sh
(
  . scripts/wine-lib.sh
  pelv_wine_start build-win
  trap pelv_wine_stop EXIT
  cd build-win && ctest --output-on-failure -j "$jobs" --timeout 600
)
echo "== normal build"
# Every Windows program is built by now: a missing one is a failure.
PELV_REQUIRE_WINE=1 run_suite build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
# The Windows programs under Wine (label wine) are the same in both builds:
# they run once, in the normal one.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PELV_CTEST_EXCLUDE=wine run_suite build-asan -DPELV_SANITIZE=ON
echo "== fuzz targets over their seeds (clang, ASan + UBSan)"
./scripts/fuzz-smoke.sh
