#!/usr/bin/env bash
# Counts the file-system calls of one whole visit of the door: a BBS tree
# laid out with mkbbs in a new folder below ROOT (default: a temporary
# folder), a 9-entry book, the caller's Q typed ahead, the door run under
# strace.  Prints the door's own calls by name (the compiler stand-in it
# starts is the BBS's program, counted apart), then the totals, and the
# calls that reach the tree (each a round trip on a shared volume).
#
#   bench/fscalls.sh [--bin DIR] [--again] [ROOT]
#
# DIR holds the built programs (default: build/bin).  With --again the
# caller's first visit runs unwatched and the second is counted: the book,
# pelv1.src and pelv1.bin are there from the first, as on every later visit.  Installs strace when
# it is missing.  On a network file system every call counted here that
# names a path or a file is a round trip to the server.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
bin=$root_dir/build/bin
again=
while [ $# -gt 0 ]; do
    case $1 in
    --bin) bin=$2; shift 2 ;;
    --again) again=1; shift ;;
    *) break ;;
    esac
done
base=${1:-${TMPDIR:-/tmp}}

if ! command -v strace >/dev/null 2>&1; then
    echo "fscalls: installing strace" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq strace >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq strace >/dev/null; }
fi
for p in pelvane mkbbs; do
    [ -x "$bin/$p" ] || { echo "fscalls: $bin/$p is missing (build first)" >&2; exit 2; }
done

# Short names: the drop file's directory fields have fixed sizes.
work=$(mktemp -d "$base/f.XXXX")
[ -n "${FSCALLS_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
tree=$work/b
"$bin/mkbbs" "$tree" --bin "$bin" --name "Test Caller" --terminal N >/dev/null
door_dir=$tree/xtrn/pelvane
{
    printf 'Test Caller\r\n'
    for i in 1 2 3 4 5 6 7 8 9; do printf 'friend%d@example.org\r\nFriend %d\r\n' "$i" "$i"; done
} >"$door_dir/PV1.ADD"
printf 'TimeZone TZ=UTC0\r\n' >"$door_dir/pelvane.cfg"

# The calls that reach the file system: by path, by descriptor on a file,
# and the locks.  Reads of the caller's keys (descriptor 0) and writes to
# the caller (descriptor 2) are left out below.
calls='%file,%desc,fsync,fdatasync,ftruncate,flock'
if [ -n "$again" ]; then
    (cd "$door_dir" && printf 'Q' | SBBSNODE=$tree/node1/ "$door_dir/pelvane" EMAIL >/dev/null 2>&1) || true
    if [ ! -f "$tree/exec/pelv1.bin" ]; then
        echo "fscalls: the first visit did not hand off (no exec/pelv1.bin): not counted" >&2
        exit 1
    fi
    touch -d '1 minute ago' "$tree/exec/pelv1.bin"
    touch "$work/first-visit"
fi
(cd "$door_dir" && printf 'Q' | SBBSNODE=$tree/node1/ \
    strace -f -qq -o "$work/trace" -e trace="$calls" "$door_dir/pelvane" EMAIL >/dev/null 2>&1) || true

if [ ! -f "$tree/exec/pelv1.bin" ] || { [ -n "$again" ] && [ ! "$tree/exec/pelv1.bin" -nt "$work/first-visit" ]; }; then
    echo "fscalls: the visit did not hand off (no new exec/pelv1.bin): not counted" >&2
    exit 1
fi
door_pid=$(head -n 1 "$work/trace" | awk '{print $1}')
awk -v door="$door_pid" -v base="$(cd "$base" && pwd -P)/" '
    $2 ~ /^(write|read|poll|ppoll|select|pselect6|epoll_wait|ioctl|dup2|dup3|pipe2?)\(/ &&
        ($2 ~ /^(write|read)\((0|1|2),/ || $2 ~ /^(poll|ppoll|select|pselect6|epoll_wait|ioctl|pipe2?)\(/ ||
         $2 ~ /^dup[23]?\(/) { next }
    {
        name = $2; sub(/\(.*/, "", name)
        if (name == "" || name ~ /^[-<+]/) next
        who = ($1 == door) ? "door" : "compiler"
        n[who " " name]++; total[who]++
        if (who == "door" && (index($0, "\"" base) || $0 ~ /^[0-9]+ [a-z0-9_]+\(AT_FDCWD, "[^\/]/)) inside++
    }
    END {
        for (k in n) { split(k, w, " "); if (w[1] == "door") printf "  %-18s %5d\n", w[2], n[k] | "sort -k2,2nr" }
        close("sort -k2,2nr")
        printf "door: %d file-system calls, %d of them naming a path in %s; the compiler stand-in it started: %d\n",
               total["door"], inside, base, total["compiler"]
    }' "$work/trace"
# The door's calls that reach the tree (on a shared volume: the server): a
# path in it (absolute below BASE, or relative, since the door runs in its
# door folder), or a descriptor opened on such a path, or a path relative to
# such a descriptor (a folder held open); the program's start
# (execve, its own /proc/self/exe) left out.
awk -v door="$door_pid" -v base="$(cd "$base" && pwd -P)/" '
    function in_tree(line) { return index(line, "(AT_FDCWD, \"" base) || index(line, "(\"" base) ||
                                    line ~ /^[0-9]+ +[a-z0-9_]+\((AT_FDCWD, )?"[^\/]/ }
    $1 != door { next }
    {
        name = $2; sub(/\(.*/, "", name)
        if (name == "" || name ~ /^[-<+]/ || name == "execve") next
        fd = $2; sub(/^[a-z0-9_]+\(/, "", fd); sub(/[,)].*/, "", fd)
        ret = $NF
        from_tree = fd ~ /^[0-9]+$/ && (fd in open)
        # Closing a folder held open with O_PATH reaches no file system
        # (such a descriptor has nothing to flush or release).
        if (name == "close" && (fd in held)) { delete held[fd]; delete open[fd]; next }
        if (in_tree($0) || from_tree) reach++
        if (name == "openat" && $0 ~ /O_PATH/ && ret ~ /^[0-9]+$/) held[ret] = 1
        # A file opened from a folder held open on the tree is on it too.
        if (name == "openat" && (in_tree($0) || from_tree) && ret ~ /^[0-9]+$/) open[ret] = 1
        if (name == "fcntl" && $0 ~ /F_DUPFD/ && (fd in open) && ret ~ /^[0-9]+$/) open[ret] = 1
        if (name == "close" && (fd in open)) delete open[fd]
    }
    END { printf "door: %d calls reach the tree (a path in it, or a descriptor open on one)\n", reach }' "$work/trace"
