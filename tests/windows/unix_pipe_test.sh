#!/bin/sh
# Keys through a Linux pipe into a Windows program under Wine, as the test
# machines connect a door: every byte arrives, and the pipe's end is the
# end of input (Wine reports it as a read of nothing), not a wait for ever.
#   unix_pipe_test.sh WINE PROBE OUTPUT-FOLDER
set -eu
wine=$1 probe=$2 dir=$3
out="$dir/unix-pipe-keys.txt"
rm -f "$out"
printf 'ab' | timeout 60 "$wine" "$probe" keys "$(winepath -w "$out" 2>/dev/null || echo "Z:$out")" >/dev/null 2>&1
keys=$(cut -d' ' -f1 "$out" | tr '\n' ' ')
[ "$keys" = "97 98 -2 " ] || { echo "keys seen: '$keys'"; exit 1; }
