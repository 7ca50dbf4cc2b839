#!/usr/bin/env bash
# Makes every package of the door into dist/:
#   pelvane_<version>_amd64.deb, pelvane-<version>-linux-amd64.tar.gz
#   pelvane_<version>_arm64.deb, pelvane-<version>-linux-arm64.tar.gz
#       (cross-built with g++-aarch64-linux-gnu)
#   pelvane_<version>_armhf.deb, pelvane-<version>-linux-arm32.tar.gz
#       (cross-built with g++-arm-linux-gnueabi: ARMv5TE code that runs on
#       every 32-bit Raspberry Pi, the ARMv6 Pi Zero and Pi 1 included)
#   pelvane-<version>-windows-x64.zip
#       (cross-built with MinGW-w64, scripts/build-windows.sh)
# Each Linux package comes from a release build of its own in build-pkg/;
# the programs are linked statically, so the packages need nothing else.
# Without a cross compiler the packages it makes are left out, and the
# last lines say which and what to install (scripts/install-deps.sh
# installs them); the test command's package tests then fail on them.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}
dist="$top/dist"
rm -rf "$dist"
mkdir -p "$dist"

# One release build and its packages: package_linux NAME [CMAKE OPTION...]
package_linux() {
    local name=$1; shift
    local dir="$top/build-pkg/$name"
    echo "== packages for $name"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELV_TESTS=OFF -DPELV_SANITIZE=OFF \
        -DPELV_FUZZ=OFF -DPELV_BENCH=OFF -DPELV_STATIC=ON "$@" >/dev/null
    if ! cmake --build "$dir" -j "$jobs" --target pelvane pelvcnv pelvadm >"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        exit 1
    fi
    rm -rf "$dir/cpack"
    (cd "$dir" && cpack -B "$dir/cpack" >/dev/null)
    cp "$dir"/cpack/*.deb "$dir"/cpack/*.tar.gz "$dist/"
}

left_out=()
package_linux amd64
if command -v aarch64-linux-gnu-g++ >/dev/null; then
    package_linux arm64 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake"
else
    left_out+=("the arm64 .deb and .tar.gz: no aarch64-linux-gnu-g++ (Debian package g++-aarch64-linux-gnu)")
fi
if command -v arm-linux-gnueabi-g++ >/dev/null; then
    package_linux arm32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/arm-linux-gnueabi.cmake"
else
    left_out+=("the armhf .deb and the arm32 .tar.gz: no arm-linux-gnueabi-g++ (Debian package g++-arm-linux-gnueabi)")
fi

version=$(sed -n 's/^#define PELV_VERSION "\(.*\)"$/\1/p' "$top/build-pkg/amd64/generated/pelvane/version.h")

# The configuration file the editor writes when there is none: its 18
# lines with the editor's defaults, named as PELVANE.EXE reads it.
sample_config() {
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/pelv-cfg.XXXXXX")
    cp "$top/build-pkg/amd64/bin/pelvane" "$work/PELVANE.EXE"
    # Q leaves the editor, Enter answers the question to save.
    printf 'Q\r' | "$work/PELVANE.EXE" CONFIG >/dev/null
    cp "$work/PELVANE.CFG" "$1"
    rm -rf "$work"
}

if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "== package for Windows"
    # A release build of its own, without the tests (no GoogleTest needed).
    win="$top/build-pkg/windows-build"
    PELV_WIN_BUILD="$win" ./scripts/build-windows.sh -DPELV_TESTS=OFF -DPELV_SANITIZE=OFF -DPELV_FUZZ=OFF \
        -DPELV_BENCH=OFF >"$top/build-pkg/windows-build.log" 2>&1 ||
        { cat "$top/build-pkg/windows-build.log" >&2; exit 1; }
    name="pelvane-$version-windows-x64"
    stage="$top/build-pkg/windows/$name"
    rm -rf "$top/build-pkg/windows"
    mkdir -p "$stage"
    cp "$win"/bin/pelvane.exe "$stage/PELVANE.EXE"
    cp "$win"/bin/pelvcnv.exe "$stage/PELVCNV.EXE"
    cp "$win"/bin/pelvadm.exe "$stage/PELVADM.EXE"
    sample_config "$stage/PELVANE.CFG"
    cp docs/sysop-guide.md docs/converter.md "$stage/"
    if [ -d docs/img ]; then
        mkdir -p "$stage/img"
        cp docs/img/*.png "$stage/img/"
    fi
    (cd "$top/build-pkg/windows" && cmake -E tar cf "$dist/$name.zip" --format=zip "$name")
else
    left_out+=("the Windows .zip: no x86_64-w64-mingw32-g++-posix (Debian package g++-mingw-w64-x86-64-posix)")
fi

echo "== dist/"
(cd "$dist" && ls -l --time-style=+ | sed 1d | awk '{ printf "  %-40s %9d bytes\n", $NF, $5 }')
for what in "${left_out[@]}"; do
    echo "== left out: $what" >&2
done
