#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, and never removes a package
# to do so: a package that cannot be installed without removing another
# one is left out and named (the tests that need it then say that they
# were skipped and why).
#
#   install-deps.sh          what the test command needs (the default)
#   install-deps.sh build    only what the programs build with (the demo);
#                            nothing is asked of the package manager when
#                            g++, cmake and ninja are already on PATH
#
# PELV_LEFT_OUT_FILE=FILE: the packages left out, one a line, into FILE.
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
  clang                        # the fuzz targets (their fuzzing runtime: below)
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
  neomutt                      # and a mail reader that loads its mutt aliases
  glusterfs-server             # the test bed of nodes on several machines (tests/cluster/)
  glusterfs-client
  inetutils-telnetd            # a call through a real telnet server and client
  inetutils-telnet             #   (tests/telnet)
  man-db                       # the manual pages' test: man, lexgrog
  groff-base                   # and groff
  lintian                      # Debian's package checker, run on the .deb files
)

case "${1:-test}" in
build) wanted=("${build_packages[@]}") ;;
test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
[ -n "${PELV_LEFT_OUT_FILE:-}" ] && : >"$PELV_LEFT_OUT_FILE"

# The build tools are found as commands, whatever installed them (another
# distribution, a package manager of its own, a hand-built CMake).  A
# sandbox (below) asks its own package database instead.
if [ "${1:-test}" = build ] && [ -z "${PELV_APT_SANDBOX:-}" ] &&
   command -v g++ >/dev/null && command -v cmake >/dev/null && command -v ninja >/dev/null; then
  exit 0
fi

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

# The fuzzing runtime's name carries clang's major version: the one of the
# clang installed, else of the clang this release offers.
fuzz_runtime() {
  local deps major
  deps=$(dpkg-query "${dpkg_options[@]}" -W -f='${Depends}' clang 2>/dev/null) ||
    deps=$(apt-cache "${apt_options[@]}" show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')
  major=$(printf '%s\n' "$deps" | grep -o 'clang-[0-9][0-9]*' | head -n 1 | sed 's/clang-//')
  [ -n "$major" ] && echo "libclang-rt-$major-dev"
}

need=()
for pkg in "${wanted[@]}"; do
  have "$pkg" || need+=("$pkg")
done
if [ "${1:-test}" = test ]; then
  runtime=$(fuzz_runtime || true)
  if [ -z "$runtime" ]; then
    echo "install-deps: this release offers no clang: the fuzz targets' runtime is left out" >&2
    [ -n "${PELV_LEFT_OUT_FILE:-}" ] && echo "libclang-rt-dev" >>"$PELV_LEFT_OUT_FILE"
  elif ! have "$runtime"; then
    need+=("$runtime")
  fi
fi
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

# apt refuses the whole set when one package of it would remove another,
# so each one is then tried on its own (simulated, which takes no lock);
# what would remove a package is left out and named with what it would
# remove.  Any other failure is apt's to report, at the install itself.
removal_refused() {
  local said
  said=$(LC_ALL=C $sudo_cmd apt-get "${apt_options[@]}" -s install --no-remove "$@" 2>&1 >/dev/null) && return 1
  [[ $said == *"remove is disabled"* ]]
}
leave_out() {
  local removes
  removes=$(LC_ALL=C $sudo_cmd apt-get "${apt_options[@]}" -s install "$1" 2>/dev/null |
            sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ' || true)
  echo "install-deps: left out $1: installing it would remove ${removes% }" >&2
  [ -n "${PELV_LEFT_OUT_FILE:-}" ] && echo "$1" >>"$PELV_LEFT_OUT_FILE"
  return 0
}

echo "install-deps: installing ${need[*]}"
apt_get update
if removal_refused "${need[@]}"; then
  keep=()
  for pkg in "${need[@]}"; do
    if removal_refused "$pkg"; then leave_out "$pkg"; else keep+=("$pkg"); fi
  done
  [ ${#keep[@]} -eq 0 ] && exit 0
  need=("${keep[@]}")
  echo "install-deps: installing ${need[*]}"
fi
apt_get install -y --no-remove "${need[@]}"
