#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# The Windows build: MinGW-w64, Wine to run its tests, and GoogleTest's
# sources (MinGW has no packaged GoogleTest).  g++-aarch64-linux-gnu and
# qemu-user-static: the arm64 packages and their test; ansilove: the
# pictures of the screens (scripts/screenshots.sh).
for pkg in g++ cmake ninja-build libgtest-dev tmux strace clang libclang-rt-14-dev \
           g++-mingw-w64-x86-64-posix wine64 wine googletest \
           g++-aarch64-linux-gnu qemu-user-static ansilove; do
  have "$pkg" || need+=("$pkg")
done
# GlusterFS: the test bed of nodes on several machines (tests/cluster/).
for pkg in glusterfs-server glusterfs-client; do have "$pkg" || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
