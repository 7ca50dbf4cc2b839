#!/usr/bin/env bash
# The demo: one visit to the address book door on a sample BBS, in this
# terminal.  Installs what a fresh Debian machine lacks to build (a compiler,
# CMake, Ninja: nothing of the test tools), builds the door and the BBS
# stand-in in build-release/ (the README's source build), lays out a small BBS (a caller with a few addresses, a
# second node in use, a message waiting from that node), starts the door as
# that caller, and afterwards shows what the BBS would do with the module
# the door compiled.
#
#   ./scripts/demo.sh [DIR]     the sample BBS goes to DIR (default: a new
#                               folder below /tmp, kept for a look after)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

./scripts/install-deps.sh build
echo "== building the door and the BBS stand-in"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELV_TESTS=OFF -DPELV_SANITIZE=OFF \
    -DPELV_FUZZ=OFF -DPELV_BENCH=OFF >/dev/null
cmake --build build-release -j "${PELV_JOBS:-$(nproc 2>/dev/null || echo 2)}" \
    --target pelvane pelvadm baja mkbbs bbsnode rundoor
bin="$top/build-release/bin"

bbs=${1:-$(mktemp -d /tmp/pelvane-demo.XXXXXX)}
mkdir -p "$bbs"
bbs=$(cd "$bbs" && pwd)

# The machine's current offset from UTC as a time-zone setting, so that the
# door shows the local time (the door's setting holds at most 14 characters).
zone_setting() {
    local z sign hh mm
    z=$(date +%z)              # +0130
    sign=${z:0:1} hh=${z:1:2} mm=${z:3:2}
    [ "$sign" = "+" ] && sign="-" || sign=""   # POSIX counts west of UTC
    hh=$((10#$hh))
    if [ "$mm" = "00" ]; then echo "TZ=LOC$sign$hh"; else echo "TZ=LOC$sign$hh:$mm"; fi
}

echo "== laying out a sample BBS in $bbs"
# Node 3 is the caller's (Sam), node 1 is in use by Dana, and Dana has
# sent Sam a message.
. scripts/sample-bbs.sh
pelv_sample_bbs "$bin" "$bbs" "$(zone_setting)" --timeleft 1800
pelv_sample_nodemsg "$bin" "$bbs"
door_dir="$bbs/xtrn/pelvane"

cols=$(tput cols 2>/dev/null || echo 80)
rows=$(tput lines 2>/dev/null || echo 25)
cat <<EOF

The door starts now as Sam Caller (user 12) on node 3 of the sample BBS.
Try: A to add an address, E or D to edit or delete one, H for help,
Ctrl-U to see who is online, Ctrl-P to send a message to node 1,
a number 1-9 to pick that address, O to type another one, Q to quit.
EOF
if [ "$cols" -lt 80 ] || [ "$rows" -lt 25 ]; then
    echo "(This terminal is ${cols}x${rows}; the door's screens are drawn for 80x25.)"
fi
if [ -t 0 ]; then
    read -r -p "Press Enter to start the door. " _
fi

set +e
"$bin/rundoor" "$bbs/node3/" "$door_dir/" "$door_dir/pelvane" EMAIL
code=$?
set -e
printf '\033[0m\n\n'
echo "== the door returned to the BBS with exit code $code"

# What the BBS would run next: the module the door compiled.
module=$(find "$bbs/exec" -maxdepth 1 -iname 'pelv3.bin' | head -n 1)
if [ -z "$module" ]; then
    echo "No module was compiled: the visit ended without a hand-off (time-out or hang-up),"
    echo "so the BBS has nothing to run and the address book kept its contents."
else
    command=$(sed -n 's/^command //p' "$module")
    hex=$(sed -n 's/^text //p' "$module")
    text=$(printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')")
    text=${text%$'\r'}
    echo "The BBS now runs the compiled module ${module#"$bbs"/}:"
    case "$command" in
    print)
        echo "  it shows the caller: $(printf '%s' "$text" | sed 's/\x01.//g; s/@PAUSE@/[pause]/' | tr -d '\r\n')"
        ;;
    *)
        echo "  it types ahead \"$text\" and Enter into the BBS's keyboard input,"
        echo "  then starts its command $command; that command's address prompt finds"
        echo "  \"$text\" already typed."
        ;;
    esac
    echo
    source=$(find "$bbs/exec" -maxdepth 1 -iname 'pelv3.src' | head -n 1)
    echo "The Baja source the door wrote (${source#"$bbs"/}):"
    sed 's/\r$//; s/^/  /' "$source"
fi
echo
echo "The caller's address book now ($door_dir/PV12.ADD):"
sed 's/\r$//; s/^/  /' "$door_dir/PV12.ADD"
echo
echo "Check a set-up as a sysop would before its first caller:"
echo "  $bin/pelvadm check $bbs/node3/ --dir $door_dir"
echo
echo "The sample BBS stays in $bbs (remove it with: rm -r $bbs)."
