#!/usr/bin/env bash
# Times one whole visit of the 32-bit ARM door from dist/ under qemu-arm's
# emulation of a Raspberry Pi's processor beside the amd64 door from
# dist/ on this machine, in one farm-bench run whose visits take turns,
# and prints farm-bench's report: its ratio is the emulated visit's time
# over the native one's.  That is the cost of the emulation here, not a
# Raspberry Pi's speed.
#
#   bench/arm32_visit.sh [--cpu arm1176|cortex-a7] [--runs N] [--bin DIR]
#
# A visit is what bench/run.sh's figure 1 runs: a BBS tree laid out by
# mkbbs, a 9-entry book, the caller's Q typed ahead; start-up, the first
# page, the quit script written and compiled by the compiler stand-in
# (this machine's program in both trees), the book written back.  DIR
# holds mkbbs and baja (default: build/bin); the packages come from
# scripts/package.sh.  Each tree's visit is checked once before timing.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
bin=$root_dir/build/bin
cpu=arm1176
runs=30
while [ $# -gt 0 ]; do
    case "$1" in
    --cpu) cpu=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "usage: $0 [--cpu arm1176|cortex-a7] [--runs N] [--bin DIR]" >&2; exit 2 ;;
    esac
done
qemu=/usr/bin/qemu-arm-static
version=$(sed -n 's/^#define PELV_VERSION "\(.*\)"$/\1/p' "$bin/../generated/pelvane/version.h" 2>/dev/null || true)
for need in "$bin/mkbbs" "$bin/baja" "$qemu" "$(command -v farm-bench || echo farm-bench)" \
            "$root_dir/dist/pelvane-$version-linux-amd64.tar.gz" "$root_dir/dist/pelvane-$version-linux-arm32.tar.gz"; do
    [ -e "$need" ] || { echo "arm32_visit: $need is missing (build, then scripts/package.sh)" >&2; exit 2; }
done

# Short names: the drop file's directory fields have fixed sizes.
work=$(mktemp -d "${TMPDIR:-/tmp}/a32.XXXX")
trap 'rm -rf "$work"' EXIT

# tree NAME ARCHIVE_ARCH: a tree whose door is that package's program.
tree() {
    local t=$work/$1
    "$bin/mkbbs" "$t" --bin "$bin" --name "Test Caller" --terminal N >/dev/null
    tar -xzf "$root_dir/dist/pelvane-$version-linux-$2.tar.gz" -C "$work"
    cp "$work/pelvane-$version-linux-$2/bin/pelvane" "$t/xtrn/pelvane/pelvane"
    {
        printf 'Test Caller\r\n'
        for i in 1 2 3 4 5 6 7 8 9; do printf 'friend%d@example.org\r\nFriend %d\r\n' "$i" "$i"; done
    } >"$t/xtrn/pelvane/PV1.ADD"
    printf 'TimeZone TZ=UTC0\r\n' >"$t/xtrn/pelvane/pelvane.cfg"
}
tree n amd64
tree e arm32

# visit NAME [EMULATOR...]: the command line of one visit in that tree.
visit() {
    local t=$work/$1; shift
    printf "sh -c 'cd %s/xtrn/pelvane && printf Q | SBBSNODE=%s/node1/ exec %s./pelvane EMAIL >/dev/null 2>&1'" \
        "$t" "$t" "${*:+$* }"
}
native=$(visit n)
emulated=$(visit e "$qemu" -cpu "$cpu")

for t in n e; do
    cmd=$native
    [ "$t" = e ] && cmd=$emulated
    rm -f "$work/$t/exec/pelv1.bin"
    eval "$cmd" || { echo "arm32_visit: a visit in tree $t failed: $cmd" >&2; exit 1; }
    [ -f "$work/$t/exec/pelv1.bin" ] || { echo "arm32_visit: the visit in tree $t did not hand off" >&2; exit 1; }
done

echo "A: the arm32 door under qemu-arm -cpu $cpu; B: the amd64 door (both from dist/, version $version)"
eval "set -- $emulated"
farm-bench -n "$runs" --warmup 2 --timeout 600 --vs "$native" -- "$@"
