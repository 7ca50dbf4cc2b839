#!/usr/bin/env bash
# scripts/install-deps.sh while another package manager run holds a lock:
# a second process holds the lock as apt and dpkg do (an fcntl write lock
# on the whole file; flock(1) would not stop them), in a scratch package
# database with no package sources (PELV_APT_SANDBOX), so the host's own
# is never touched.  Released while the installer waits, the installer goes
# on (and then finds no package, there being no sources); held on, the
# installer gives up after its wait and says what to do.
#
#   installer_lock_test.sh SOURCE_DIR
set -uo pipefail
installer=$1/scripts/install-deps.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/pelv-apt-lock.XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v apt-get >/dev/null || { echo "no apt-get here"; exit 77; }
failures=0
fail() { echo "FAILED ($case): $*"; sed 's/^/    /' "$work/out"; failures=$((failures + 1)); }

# hold FILE: a second process locks FILE and keeps it until its input closes.
hold() {
  coproc HOLDER { perl -e '
      use Fcntl qw(F_SETLK F_WRLCK SEEK_SET);
      open(my $fh, "+>>", $ARGV[0]) or die "open $ARGV[0]: $!";
      my $lock = pack("s s x4 q q l x4", F_WRLCK, SEEK_SET, 0, 0, 0);
      fcntl($fh, F_SETLK, $lock) or die "lock: $!";
      $| = 1; print "held\n"; my $rest = <STDIN>;' "$1"; }
  local line
  read -r line <&"${HOLDER[0]}"
  [ "$line" = held ] || { echo "the lock holder did not start"; exit 1; }
}
release() {
  local pid=$HOLDER_PID
  exec {HOLDER[1]}>&-
  wait "$pid"
}

# run_installer RELEASE: runs the installer in a new sandbox with the lock
# held; with RELEASE=yes the holder lets go once the installer says that it
# waits.  Leaves the output in $work/out and the exit code in $code.
run_installer() {
  local release_on_wait=$1 line
  rm -f "$work/pipe"
  mkfifo "$work/pipe"
  PELV_APT_SANDBOX="$work/box" PELV_APT_LOCK_WAIT=$wait_limit \
    "$installer" build >"$work/pipe" 2>&1 &
  local pid=$!
  : >"$work/out"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$work/out"
    if [ "$release_on_wait" = yes ] && [[ $line == *"waiting up to"* ]]; then
      release
      release_on_wait=done
    fi
  done <"$work/pipe"
  wait "$pid"
  code=$?
  [ "$release_on_wait" = yes ] && release
}

# case | the lock held | released during the wait | seconds to wait
cases=(
  "package lists, released|box/lists/lock|yes|120"
  "dpkg frontend, released|box/lock-frontend|yes|120"
  "dpkg frontend, held on|box/lock-frontend|no|2"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case lock release_it wait_limit <<<"$row"
  # The sandbox is made by the installer; the lock file is there first.
  rm -rf "$work/box"
  mkdir -p "$(dirname "$work/$lock")"
  hold "$work/$lock"
  run_installer "$release_it"
  [ "$code" -ne 0 ] || fail "exit code 0 without a package installed"
  grep -q "waiting up to $wait_limit seconds" "$work/out" || fail "no word of waiting"
  grep -q "held by process" "$work/out" || fail "the holder not named"
  if [ "$release_it" = yes ]; then
    grep -q "Unable to locate package" "$work/out" || fail "did not go on once the lock was free"
    grep -q "has held the package lock" "$work/out" && fail "gave up although the lock came free"
  else
    grep -q "has held the package lock for" "$work/out" || fail "no plain message at the end of the wait"
    grep -q "run this" "$work/out" || fail "does not say what to do"
    grep -q "Unable to locate package" "$work/out" && fail "went on while the lock was held"
    release
  fi
  [ -s "$work/box/status" ] && fail "the scratch package database was changed"
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases passed"
[ "$failures" -eq 0 ]
