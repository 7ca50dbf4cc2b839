#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole suite: the
# Windows build (build-win/, its unit tests under Wine), a normal build
# (build/) and an AddressSanitizer + UBSan build (build-asan/), with the
# packages made in between (scripts/package.sh, into dist/): the normal run
# also installs and runs them (tests labelled "packaging", the Windows .zip
# under Wine), the sanitizer run leaves those out.  Last, the fuzz targets
# over their seeds.
#
# Every configure names each option the run relies on, so a folder that
# was configured by hand with other options (tests off, sanitizers on)
# is set right again; every ctest call fails when it finds no tests.
#
#   PELV_JOBS=N        N jobs instead of one per processor
#   PELV_STAGES=LIST   only these stages, of: windows packages normal cluster asan fuzz
#                      (default all; the normal build's Wine tests need windows)
#   PELV_TEST_REGEX=R  only the tests whose names match R (ctest -R)
set -euo pipefail
cd "$(dirname "$0")/.."
# What the installer had to leave out (it never removes a package): the
# tests that need it are skipped, saying why, instead of required.
left_out_file=$(mktemp "${TMPDIR:-/tmp}/pelv-left-out.XXXXXX")
trap 'rm -f "$left_out_file"' EXIT
PELV_LEFT_OUT_FILE=$left_out_file ./scripts/install-deps.sh
left_out() { grep -qx -e "$1" "$left_out_file"; }
jobs=${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}   # PELV_JOBS: fewer on a shared machine
stages=" ${PELV_STAGES:-windows packages normal cluster asan fuzz} "
stage() { [[ $stages == *" $1 "* ]]; }
select=()
[ -n "${PELV_TEST_REGEX:-}" ] && select=(-R "$PELV_TEST_REGEX")

# The options every Linux build of the suite sets, whatever its cache holds.
common_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELV_TESTS=ON -DPELV_FUZZ=OFF -DPELV_BENCH=OFF
                -DPELV_STATIC=ON)

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${common_options[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 600 "${select[@]}" "$@")
}

# Tests that start Windows programs under Wine.  In a crowd of parallel
# tests Wine has been seen, rarely, to fail to start a program at all (it
# exits 1 within milliseconds, not a byte written, and runs it fine the
# next time), so a failing test is tried once more; one that fails twice
# fails the run.
run_wine_tests() {
  run_tests "$@" --repeat until-pass:2
}

# First, so that the Windows programs are there for the tests that start
# them under Wine from the Linux builds.
if stage windows; then
  echo "== Windows build (MinGW-w64) and its unit tests under Wine"
  ./scripts/build-windows.sh -DCMAKE_BUILD_TYPE=Release -DPELV_TESTS=ON -DPELV_SANITIZE=OFF \
    -DPELV_FUZZ=OFF -DPELV_BENCH=OFF
  (
    . scripts/wine-lib.sh
    pelv_wine_start build-win
    trap pelv_wine_stop EXIT
    run_wine_tests build-win
  )
fi
if stage normal; then
  echo "== normal build"
  build build -DPELV_SANITIZE=OFF
fi
if stage packages; then
  echo "== packages"
  PELV_JOBS=$jobs ./scripts/package.sh
fi
if stage normal; then
  echo "== normal build: tests, the packages' included"
  (
    zip_under_wine='^packaging\.WindowsZip\.'
    if ! left_out inetutils-telnet && ! left_out inetutils-telnetd && ! left_out tmux; then
      export PELV_REQUIRE_TELNET=1
    fi
    if stage packages; then export PELV_REQUIRE_PACKAGES=1; fi
    if stage windows; then
      . scripts/wine-lib.sh
      pelv_wine_start build-win
      trap pelv_wine_stop EXIT
      export PELV_REQUIRE_WINE=1
      run_tests build -LE 'wine|cluster' -E "$zip_under_wine"
      # The door-level Wine tests and the .zip's programs on their own,
      # after the rest.
      run_wine_tests build -L wine
      run_wine_tests build -R "$zip_under_wine"
    else
      run_tests build -LE 'wine|cluster' -E "$zip_under_wine"
    fi
  )
fi
if stage normal && stage cluster; then
  echo "== nodes on several machines: the GlusterFS test bed (tests/cluster/bed.sh)"
  run_tests build -L cluster
fi
if stage asan; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
  build build-asan -DPELV_SANITIZE=ON
  # The Windows programs under Wine (label wine) are the same in both
  # builds: they run once, in the normal one.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-asan -LE 'packaging|wine|cluster'
fi
if stage fuzz; then
  echo "== fuzz targets over their seeds (clang, ASan + UBSan)"
  ./scripts/fuzz-smoke.sh
fi
