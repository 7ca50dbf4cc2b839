#!/usr/bin/env bash
# Times pelvadm import and takes its peak memory with farm-bench: 10,000
# entries in each import format, and a 16 MiB file of tiny vCards (the
# largest file an import takes).  Each run replaces a one-entry book, put
# back before the run (the copy is a process of its own, not in the peak),
# so every run does the same work.  Then the 16 MiB file again over the
# book it made (about 420,000 entries), and a second 16 MiB file of other
# tiny cards merged (no --replace) into that book.  Prints one line per
# file: its size, then farm-bench's report.
#
#   bench/adm_import.sh [--bin DIR] [--runs N]
#
# DIR holds the built programs (default: build/bin).
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
bin=$root_dir/build/bin
runs=5
while [ $# -gt 0 ]; do
    case $1 in
        --bin) bin=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: bench/adm_import.sh [--bin DIR] [--runs N]" >&2; exit 2 ;;
    esac
done
command -v farm-bench >/dev/null 2>&1 || { echo "adm_import: farm-bench is needed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pelvadm-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

n=10000
awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) printf "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person %d\r\nEMAIL:person%d@example.org\r\nNOTE:note %d\r\nEND:VCARD\r\n", i, i, i }' >"$work/10k.vcard"
awk -v n=$n 'BEGIN { print "First Name,Last Name,Primary Email,Notes"; for (i = 0; i < n; i++) printf "Person,%d,person%d@example.org,note %d\n", i, i, i }' >"$work/10k.csv"
awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) printf "dn: cn=Person %d,mail=person%d@example.org\ncn: Person %d\nmail: person%d@example.org\ndescription: note %d\n\n", i, i, i, i, i }' >"$work/10k.ldif"
awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) printf "alias p%d note %d <person%d@example.org>\n", i, i, i }' >"$work/10k.mutt"
awk -v n=$n 'BEGIN { print "[format]\nprogram=bench\n"; for (i = 0; i < n; i++) printf "[%d]\nname=Person %d\nemail=person%d@example.org\nnotes=note %d\n\n", i, i, i, i }' >"$work/10k.abook"
# Tiny cards up to 16 MiB.
tiny_cards() {
    awk -v p="$1" 'BEGIN { size = 0; for (i = 0; size < 16 * 1024 * 1024 - 64; i++) { s = sprintf("BEGIN:VCARD\r\nEMAIL:%s%d@x\r\nEND:VCARD\r\n", p, i); size += length(s); printf "%s", s } }'
}
tiny_cards "" >"$work/16m.vcard"
tiny_cards b >"$work/16m-more.vcard"

mkdir "$work/door"
printf 'Bench Caller\r\nfirst@example.org\r\nNone\r\n' >"$work/one.ADD"
# import_runs BOOK FILE [OPTION...]: farm-bench's runs of an import of FILE
# into a copy of BOOK.
import_runs() {
    local book=$1 file=$2; shift 2
    farm-bench -n "$runs" --timeout 600 -- sh -c "cp '$book' '$work/door/PV12.ADD' && exec '$bin/pelvadm' import 12 '$work/$file' $* --dir '$work/door' >/dev/null 2>&1"
}
for file in 10k.vcard 10k.csv 10k.ldif 10k.mutt 10k.abook 16m.vcard; do
    format=${file#*.}
    echo "== $file ($(wc -c <"$work/$file") bytes, --format $format)"
    import_runs "$work/one.ADD" "$file" --format "$format" --replace
done

# The book the 16 MiB file made, and each 16 MiB file into it.
cp "$work/door/PV12.ADD" "$work/full.ADD"
entries=$(($(wc -l <"$work/full.ADD") / 2))
echo "== 16m.vcard again, --replace over the book it made ($entries entries)"
import_runs "$work/full.ADD" 16m.vcard --format vcard --replace
echo "== 16m-more.vcard ($(wc -c <"$work/16m-more.vcard") bytes) merged into that book"
import_runs "$work/full.ADD" 16m-more.vcard --format vcard
