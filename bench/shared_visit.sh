#!/usr/bin/env bash
# One whole visit of the door in a BBS tree, for timing the same visit on a
# shared volume and on a local disk side by side (farm-bench --vs):
#
#   bench/shared_visit.sh make BIN BASE   lays out a tree below BASE with the
#                                         programs of BIN; prints its folder
#   bench/shared_visit.sh run TREE        one visit there (the caller types Q)
#
# For instance, on the cluster test bed's machine A:
#   v=$(bench/shared_visit.sh make build/bin "$MNT"); l=$(bench/shared_visit.sh make build/bin /tmp)
#   farm-bench -n 30 --vs "bench/shared_visit.sh run $l" -- bench/shared_visit.sh run "$v"
# The tree is the one bench/fscalls.sh counts the calls of.
set -euo pipefail
case "${1:-}" in
    make)
        bin=$(cd "$2" && pwd)
        work=$(mktemp -d "$3/v.XXXX")
        tree=$work/b
        "$bin/mkbbs" "$tree" --bin "$bin" --name "Test Caller" --terminal N >/dev/null
        {
            printf 'Test Caller\r\n'
            for i in 1 2 3 4 5 6 7 8 9; do printf 'friend%d@example.org\r\nFriend %d\r\n' "$i" "$i"; done
        } >"$tree/xtrn/pelvane/PV1.ADD"
        printf 'TimeZone TZ=UTC0\r\n' >"$tree/xtrn/pelvane/pelvane.cfg"
        echo "$tree"
        ;;
    run)
        cd "$2/xtrn/pelvane"
        printf 'Q' | SBBSNODE=$2/node1/ ./pelvane EMAIL >/dev/null 2>&1 || true
        [ -f "$2/exec/pelv1.bin" ] || { echo "shared_visit: the visit did not hand off" >&2; exit 1; }
        ;;
    *)
        echo "usage: shared_visit.sh make BIN BASE | run TREE" >&2
        exit 2
        ;;
esac
