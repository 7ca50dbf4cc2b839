#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks.
#
#   install-deps.sh          what the test command needs (the default)
#   install-deps.sh build    only what the programs build with (the demo)
#
# When another package manager run (apt, dpkg, an automatic update) holds
# the package lock, it is waited for, PELV_APT_LOCK_WAIT seconds at most
# (default 300); then the script says what to do and fails.
# PELV_APT_SANDBOX=DIR points dpkg-query and apt-get at a scratch package
# database in DIR with no package sources (for the installer's own test).
set -euo pipefail

# What the programs build with: the door, the converter, the BBS stand-in.
build_packages=(
  g++
  cmake
  ninja-build
)
# What the test command adds, one package a line.
test_packages=(
  libgtest-dev                 # the unit tests
  tmux                         # tests that look at a real terminal
  strace                       # a trace of the door's file calls (flock kept off the shared files)
  clang                        # the fuzz targets
  libclang-rt-14-dev           # their fuzzing runtime
  g++-mingw-w64-x86-64-posix   # the Windows build
  wine64                       # its tests
  wine
  googletest                   # GoogleTest's sources (MinGW has no packaged one)
  g++-aarch64-linux-gnu        # the arm64 packages
  g++-arm-linux-gnueabi        # the 32-bit ARM ones (armel: ARMv5TE, runs on ARMv6 too)
  qemu-user-static             # their tests
  ansilove                     # the pictures of the screens (scripts/screenshots.sh)
  abook                        # a program nobody here wrote that reads pelvadm's exports
  python3-vobject              # a vCard parser for the same
  glusterfs-server             # the test bed of nodes on several machines (tests/cluster/)
  glusterfs-client
  inetutils-telnetd            # a call through a real telnet server and client
  inetutils-telnet             #   in code page 437 (tests/telnet)
  luit
  man-db                       # the manual pages' test: man, lexgrog
  groff-base                   # and groff
)

case "${1:-test}" in
build) wanted=("${build_packages[@]}") ;;
test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

dpkg_options=()
apt_options=(-qq)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ -n "${PELV_APT_SANDBOX:-}" ]; then
  box=$PELV_APT_SANDBOX
  mkdir -p "$box/lists/partial" "$box/cache/archives/partial" "$box/sources.d"
  touch "$box/status"
  dpkg_options=(--admindir="$box")
  apt_options+=(-o Dir::State::status="$box/status" -o Dir::State::Lists="$box/lists"
                -o Dir::Cache="$box/cache" -o Dir::Etc::SourceList=/dev/null
                -o Dir::Etc::SourceParts="$box/sources.d")
  sudo_cmd=""
fi

have() {
  dpkg-query "${dpkg_options[@]}" -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

need=()
for pkg in "${wanted[@]}"; do
  have "$pkg" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

wait_limit=${PELV_APT_LOCK_WAIT:-300}
errors=$(mktemp "${TMPDIR:-/tmp}/pelv-apt.XXXXXX")
trap 'rm -f "$errors"' EXIT
lock_message='Could not get lock|Unable to lock|Unable to acquire the dpkg'

# apt-get ARG...: runs apt-get; while another run holds a lock it needs,
# waits (apt itself waits for the dpkg lock, the package lists' lock is
# tried again every two seconds) until wait_limit is used up.
apt_get() {
  local deadline=$((SECONDS + wait_limit)) timeout=0 told=""
  while :; do
    if $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" \
        -o DPkg::Lock::Timeout="$timeout" "$@" 2>"$errors"; then
      return 0
    fi
    if ! grep -Eq "$lock_message" "$errors"; then
      cat "$errors" >&2
      echo "install-deps: apt-get $* failed (see above)." >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      cat >&2 <<MSG
install-deps: another package manager run has held the package lock for
$wait_limit seconds (apt, dpkg, a software updater or an automatic update),
so nothing was installed.  Let it finish, or stop it, and then run this
command again.  \`ps -C apt,apt-get,dpkg,unattended-upgr\` shows what runs;
PELV_APT_LOCK_WAIT=SECONDS sets how long to wait.
MSG
      return 1
    fi
    if [ -z "$told" ]; then
      echo "install-deps: another package manager run holds the lock; waiting up to $wait_limit seconds:" >&2
      grep -E "$lock_message" "$errors" | head -n 1 | sed 's/^/  /' >&2
      told=1
    fi
    timeout=$((deadline - SECONDS))
    sleep 2
  done
}

echo "install-deps: installing ${need[*]}"
apt_get update
apt_get install -y "${need[@]}"
