#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 into build-win/; the
# programs land in build-win/bin/ (pelvane.exe, pelvcnv.exe, baja.exe and
# the other BBS stand-in tools that build there).  Extra arguments go to
# CMake: the tests are built too unless -DPELV_TESTS=OFF (they need
# GoogleTest's sources, Debian package googletest).
#
#   PELV_WIN_BUILD=DIR   build in DIR instead of build-win/
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}   # PELV_JOBS: fewer on a shared machine
dir=${PELV_WIN_BUILD:-build-win}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
