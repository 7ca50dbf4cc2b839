#!/usr/bin/env bash
# The cluster test bed: one GlusterFS server and three client "machines"
# on this machine sharing one BBS tree: A and B, and C, kept for the test
# that takes a machine's file server away.
#
#   bed.sh up STATE       installs GlusterFS when missing, starts the bed and
#                         writes what the tests need into the file STATE
#   bed.sh down STATE     ends every process of the bed by its pid, undoes
#                         every mount and removes the bed's folder
#   bed.sh on M STATE CMD runs CMD on machine M (a, b, c or s, the server)
#   bed.sh pid M STATE    prints the pid of machine M's file-system client
#   bed.sh mount M STATE  mounts the volume again on machine M (after a test
#                         ended its client)
#
# PELV_BED_CACHING=1 leaves the volume's default client caching on (to see
# the tests fail as a tree on such a volume would).
#
# Everything lives in one private network namespace where only the loopback
# device exists (so glusterd and the brick listen on 127.0.0.1 and nothing
# leaves this machine), and each machine has its own mount namespace.  Each
# namespace is held by a small holder process (sleep), so it goes away when
# the holder is ended.  Inside them /etc/hosts, /run and /var/log/glusterfs
# are bind-mounted from the bed's folder: the server's name resolves to
# 127.0.0.1 (glusterd refuses a loopback address for a brick) and no state
# or log of the bed lands in the host's folders.  glusterd keeps its state
# in the bed's folder too (its working-directory), never in /var/lib/glusterd.
#
# The volume is made coherent between machines: no client-side caching on
# the volume, and clients mounted with direct I/O and no attribute, entry or
# negative-lookup cache.  The sysop guide copies these settings.
set -euo pipefail

VOLUME=pelvbbs
SERVER_NAME=pelv-gluster
VOLUME_OPTIONS=(performance.write-behind performance.quick-read performance.open-behind
                performance.stat-prefetch performance.read-ahead performance.io-cache
                performance.readdir-ahead performance.nl-cache)
MOUNT_OPTIONS=direct-io-mode=enable,attribute-timeout=0,entry-timeout=0,negative-timeout=0

say() { echo "bed: $*" >&2; }
die() { say "$*"; exit 1; }

# ---------------------------------------------------------------- state

load() {
    [ -f "$1" ] || die "no bed state in $1 (is the bed up?)"
    # shellcheck disable=SC1090
    . "$1"
}

holder_of() {
    case "$1" in
        s) echo "$HOLD_S" ;;
        a) echo "$HOLD_A" ;;
        b) echo "$HOLD_B" ;;
        c) echo "$HOLD_C" ;;
        *) die "no machine '$1' (a, b, c or s)" ;;
    esac
}

on() {
    local m=$1; shift
    nsenter -t "$(holder_of "$m")" -n -m -- "$@"
}

# The pids of the processes whose command line holds TEXT (not counting
# the search itself: grep's own command line holds TEXT too).
pids_naming() {
    local f own=
    for f in $( (echo "own/$BASHPID"; exec grep -laF -- "$1" /proc/[0-9]*/cmdline) 2>/dev/null); do
        case "$f" in
            own/*) own=${f#own/} ;;
            *) f=${f#/proc/}; f=${f%/cmdline}; [ "$f" = "$own" ] || [ "$f" = "$$" ] || echo "$f" ;;
        esac
    done
}

# The pid of the file-system client of machine M: the glusterfs process
# logging to M's own log file.
client_pid() {
    local p
    p=$(pids_naming "--log-file=$BED/log-$1/client.log")
    [ -n "$p" ] && [ "$(echo "$p" | wc -l)" -eq 1 ] || return 1
    echo "$p"
}

# Every process whose command line names the bed's folder (the daemons
# glusterd starts, whatever a failed test left running there).
bed_pids() { pids_naming "$BED/"; }

# Whether a process runs (a zombie that waits to be reaped does not).
alive() {
    [ -n "$1" ] && [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Ends one process by its pid and waits (at most ten seconds) until it is gone.
end_pid() {
    local pid=$1 i
    alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for i in $(seq 100); do
        alive "$pid" || return 0
        [ "$i" -eq 50 ] && kill -KILL "$pid" 2>/dev/null
        sleep 0.1
    done
    say "process $pid did not end"
    return 1
}

# ---------------------------------------------------------------- install

need_programs() {
    local missing=0 prog
    for prog in glusterd gluster glusterfs mount.glusterfs nsenter unshare ip; do
        command -v "$prog" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin command -v "$prog" >/dev/null 2>&1 || missing=1
    done
    return $missing
}

install_gluster() {
    need_programs && return 0
    say "installing GlusterFS (glusterfs-server, glusterfs-client)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq glusterfs-server glusterfs-client iproute2 util-linux >/dev/null 2>&1 ||
        { apt-get update -qq && apt-get install -y -qq glusterfs-server glusterfs-client iproute2 util-linux >/dev/null; } ||
        die "could not install GlusterFS"
    need_programs || die "GlusterFS installed, but its programs are not found"
}

# What the bed needs of this machine; each missing one fails the bed loudly.
check_machine() {
    [ "$(id -u)" -eq 0 ] || die "needs root (namespaces, mounts, glusterd)"
    [ -c /dev/fuse ] || die "/dev/fuse is missing: the kernel's FUSE is needed"
    grep -qw fuse /proc/filesystems || modprobe fuse 2>/dev/null || die "the kernel has no FUSE"
    unshare --net --mount true || die "cannot make network and mount namespaces"
}

# ---------------------------------------------------------------- up

write_volfile() {
    cat >"$BED/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory $BED/state
    option transport-type socket
    option transport.address-family inet
    option transport.socket.bind-address 127.0.0.1
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
}

start_holders() {
    unshare --net sleep infinity </dev/null >/dev/null 2>&1 &
    HOLD_NET=$!
    echo "HOLD_NET=$HOLD_NET" >>"$STATE"
    # The holder has made its namespace once it runs sleep.
    wait_for "the network namespace" holding "$HOLD_NET"
    nsenter -t "$HOLD_NET" -n ip link set lo up
    local m var
    for m in s a b c; do
        nsenter -t "$HOLD_NET" -n unshare --mount --propagation private sleep infinity </dev/null >/dev/null 2>&1 &
        var=HOLD_${m^^}
        printf -v "$var" %s $!
        echo "$var=$!" >>"$STATE"
        wait_for "machine $m" holding "$!"
        mkdir -p "$BED/run-$m" "$BED/log-$m"
        on "$m" sh -c "mount --bind '$BED/hosts' /etc/hosts && mount --bind '$BED/run-$m' /run &&
                       mkdir -p /var/log/glusterfs && mount --bind '$BED/log-$m' /var/log/glusterfs"
    done
}

# A holder has made its namespaces once it runs sleep.
holding() {
    [ "$(readlink "/proc/$1/exe")" = "$(readlink -f "$(command -v sleep)")" ]
}

# Runs a check until it holds, for at most ten seconds.
wait_for() {
    local what=$1 i; shift
    for i in $(seq 100); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    die "$what did not come up"
}

up() {
    local t0 t1 rc
    t0=$(date +%s%N)
    install_gluster
    check_machine
    [ ! -e "$STATE" ] || (down) || true
    # Short paths: the door keeps at most 40 characters of the BBS's data
    # directory, so the tests' trees must sit close to the mount point.
    BED=$(mktemp -d /tmp/pelv-bed.XXXXXX)
    MNT=$BED/m
    mkdir -p "$BED/brick" "$BED/state" "$MNT"
    printf 'BED=%s\nMNT=%s\n' "$BED" "$MNT" >"$STATE"
    # Whatever fails from here on, nothing of the bed stays behind (every
    # step records what it started in STATE, which down reads).
    set +e
    (set -e; up_steps)
    rc=$?
    set -e
    if [ "$rc" -ne 0 ]; then
        say "set-up failed; tearing down"
        show_logs
        (down) || true
        exit 1
    fi
    t1=$(date +%s%N)
    echo "SETUP_MS=$(( (t1 - t0) / 1000000 ))" >>"$STATE"
    say "up in $(( (t1 - t0) / 1000000 )) ms: volume $VOLUME mounted at $MNT on machines a, b and c"
}

up_steps() {
    printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$SERVER_NAME" >"$BED/hosts"
    write_volfile
    start_holders
    on s glusterd -f "$BED/glusterd.vol" -p "$BED/glusterd.pid" -l "$BED/log-s/glusterd.log"
    echo "GLUSTERD_PID=$(cat "$BED/glusterd.pid")" >>"$STATE"
    wait_for glusterd on s gluster volume list
    on s gluster volume create "$VOLUME" "$SERVER_NAME:$BED/brick" force >/dev/null
    local o
    if [ "${PELV_BED_CACHING:-}" = 1 ]; then
        say "PELV_BED_CACHING=1: the volume's default caching, which the tests are expected to fail on"
    else
        for o in "${VOLUME_OPTIONS[@]}"; do
            on s gluster volume set "$VOLUME" "$o" off >/dev/null
        done
    fi
    on s gluster volume start "$VOLUME" >/dev/null
    local m
    for m in a b c; do mount_client "$m"; done
    # Both machines see one file system: a file made on A is there on B.
    on a sh -c "echo bed > '$MNT/.bed-check'"
    [ "$(on b cat "$MNT/.bed-check")" = bed ] || die "machine B does not see machine A's file"
    on b rm "$MNT/.bed-check"
}

# Mounts the volume on machine M (after a test ended its client, a lazy
# unmount of what is left first) and records the client's pid.
mount_client() {
    local m=$1 pid var=CLIENT_${1^^}_PID mount_options=$MOUNT_OPTIONS,
    [ "${PELV_BED_CACHING:-}" = 1 ] && mount_options=
    if on "$m" grep -qF " $MNT " /proc/self/mounts; then on "$m" umount -l "$MNT" || true; fi
    on "$m" mount -t glusterfs -o "${mount_options}log-file=$BED/log-$m/client.log" "$SERVER_NAME:/$VOLUME" "$MNT"
    pid=$(client_pid "$m") || die "machine $m: its file-system client is not found"
    if grep -q "^$var=" "$STATE"; then sed -i "s/^$var=.*/$var=$pid/" "$STATE"; else echo "$var=$pid" >>"$STATE"; fi
}

show_logs() {
    local f
    for f in "$BED"/log-s/glusterd.log "$BED"/log-a/client.log "$BED"/log-b/client.log; do
        [ -f "$f" ] && { say "last lines of $f:"; tail -n 15 "$f" >&2; }
    done
    return 0
}

# ---------------------------------------------------------------- down

down() {
    local t0 t1 failed=0 m pid
    t0=$(date +%s%N)
    load "$STATE"
    [ -n "${BED:-}" ] && [ -d "$BED" ] || { rm -f "$STATE"; return 0; }
    # The clients' mounts first, so that nothing waits on a server that is gone.
    for m in a b c; do
        var=HOLD_${m^^}
        alive "${!var:-}" || continue
        if on "$m" mountpoint -q "$MNT" 2>/dev/null || on "$m" grep -qF " $MNT " /proc/self/mounts; then
            on "$m" umount "$MNT" 2>/dev/null || on "$m" umount -l "$MNT" || failed=1
        fi
    done
    for pid in "${CLIENT_A_PID:-}" "${CLIENT_B_PID:-}" "${CLIENT_C_PID:-}"; do end_pid "$pid" || failed=1; done
    # The brick daemon, glusterd, and anything else still running from the bed.
    for pid in $(bed_pids) "${GLUSTERD_PID:-}"; do end_pid "$pid" || failed=1; done
    for pid in "${HOLD_S:-}" "${HOLD_A:-}" "${HOLD_B:-}" "${HOLD_C:-}" "${HOLD_NET:-}"; do end_pid "$pid" || failed=1; done
    local left
    left=$(bed_pids)
    [ -z "$left" ] || { say "still running: $left"; failed=1; }
    if grep -qF "$BED/" /proc/self/mounts; then say "mounts left on the host under $BED"; failed=1; fi
    [ "$failed" -eq 0 ] || die "tear-down incomplete; $BED kept"
    rm -rf "$BED"
    rm -f "$STATE"
    t1=$(date +%s%N)
    say "down in $(( (t1 - t0) / 1000000 )) ms"
}

# ---------------------------------------------------------------- main

[ $# -ge 2 ] || die "usage: bed.sh up|down STATE | on M STATE CMD... | pid|mount M STATE"
cmd=$1
case "$cmd" in
    up) STATE=$2; up ;;
    down) STATE=$2; down ;;
    on) [ $# -ge 4 ] || die "usage: bed.sh on M STATE CMD..."
        machine=$2; STATE=$3; shift 3; load "$STATE"; on "$machine" "$@" ;;
    pid) STATE=$3; load "$STATE"; client_pid "$2" ;;
    mount) STATE=$3; load "$STATE"; mount_client "$2" ;;
    *) die "unknown command $cmd" ;;
esac
