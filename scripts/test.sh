#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite twice:
# a normal build (build/) and an AddressSanitizer + UBSan build (build-asan/),
# with the packages made in between (scripts/package.sh, into dist/): the
# normal run also installs and runs them (tests labelled "packaging"), the
# sanitizer run leaves those out.  Last, the fuzz targets over their seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}   # PELV_JOBS: fewer on a shared machine

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")
}

echo "== normal build"
build build
echo "== packages"
PELV_JOBS=$jobs ./scripts/package.sh
echo "== normal build: tests, the packages' included"
PELV_REQUIRE_PACKAGES=1 run_tests build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
build build-asan -DPELV_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-asan -LE packaging
echo "== fuzz targets over their seeds (clang, ASan + UBSan)"
./scripts/fuzz-smoke.sh
