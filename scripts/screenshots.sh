#!/usr/bin/env bash
# Renders the pictures of the caller's and the sysop's screens for the
# README and the guide into docs/img/, from the real programs' output:
# a sample BBS laid out by mkbbs, the door run once per picture with the
# keys that lead to that screen (then the caller hangs up), its code page
# 437 ANSI output cut at the screen's last clear, and ansilove drawing it
# as a BBS terminal would.
#
#   ./scripts/screenshots.sh [DIR]     the pictures go to DIR (docs/img)
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../docs/img}")
cd "$(dirname "$0")/.."
top=$(pwd)
command -v ansilove >/dev/null || ./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target pelvane baja mkbbs bbsnode >/dev/null
bin="$top/build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/pelv-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
bbs="$work/bbs"
. scripts/sample-bbs.sh
pelv_sample_bbs "$bin" "$bbs" TZ=UTC0
door_dir="$bbs/xtrn/pelvane"

# The last screen of a capture: from its last clear-screen on, after
# dropping the clear with which a program leaves.  A terminal rings the
# bell (byte 7) instead of showing it, so the picture leaves it out.
last_screen() {
    perl -0777 -ne 's/(\e\[2J(\e\[H)?)+\z//; tr/\a//d; my $at = rindex($_, "\e[2J");
        print substr($_, $at < 0 ? 0 : $at)' "$1"
}

# door_screen NAME KEYS: the caller's screen after KEYS.
door_screen() {
    (cd "$door_dir" && printf '%b' "$2" | SBBSNODE="$bbs/node3/" ./pelvane EMAIL 2>"$work/$1.raw" >/dev/null) || true
    last_screen "$work/$1.raw" >"$work/$1.ans"
}

door_screen first-page ''
door_screen help 'H'
door_screen who-is-online '\025'
pelv_sample_nodemsg "$bin" "$bbs"
door_screen node-message ''
# The sysop's editor, in code page 437 as a DOS console shows it.
(cd "$door_dir" && LC_ALL=C ./pelvane CONFIG </dev/null >"$work/config-editor.raw") || true
last_screen "$work/config-editor.raw" >"$work/config-editor.ans"

mkdir -p "$out"
for shot in first-page help who-is-online node-message config-editor; do
    ansilove -q -c 80 -R 2 -o "$out/$shot.png" "$work/$shot.ans"
    echo "$out/$shot.png"
done
