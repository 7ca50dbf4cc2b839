# Sourced by the demo and the screenshot script: the sample BBS both show.
#   . scripts/sample-bbs.sh
#   pelv_sample_bbs BIN BBS ZONE [MKBBS-OPTION...]   lays the BBS out in BBS
#   pelv_sample_nodemsg BIN BBS                      Dana's message to Sam
# BIN holds the built mkbbs and bbsnode; ZONE is the door's TimeZone value.
# Node 3 is Sam Caller's (user 12), running this door; node 1 is Dana
# Reader (user 2) reading messages.

pelv_sample_bbs() {
  local bin=$1 bbs=$2 zone=$3
  shift 3
  "$bin/mkbbs" "$bbs" --nodes 4 --node 3 --user-number 12 --name "Sam Caller" \
      --real-name "Samuel J Caller" --terminal Y --rows 25 \
      --users "The Sysop,Dana Reader,,,,,,,,,,Sam Caller" --xtrns "PELVANE" "$@" >/dev/null
  local door_dir="$bbs/xtrn/pelvane"
  # The configuration in the editor's own line order (it reads by position).
  printf '%s\r\n' "SysopName The Sysop" "SystemName Pelvane Demo BBS" "InternetOption SUUCP" \
      "TimeZone $zone" $'c_sen \1g' $'c_ndt \1g\1h' $'c_bord \1b\1h' $'c_head \1c\1h' \
      $'c_num \1w\1h' $'c_adds \1m\1h' $'c_input \1y\1h' $'c_info \1c' $'c_empt \1k\1h' \
      "int_add demo-bbs.example" "fido_add 1:234/567" "qwk_add PELVDEMO" "RealNames FALSE" \
      ";DisableLogging" >"$door_dir/pelvane.cfg"
  # The caller's address book: owner's name, then address and note lines.
  printf '%s\r\n' "Sam Caller" \
      "Alice.Wong@lanternworks.example" "Project lead at Lanternworks" \
      "Bob Miller@2:250/14" "Fidonet pen pal" \
      "Dana Reader@PELVDEMO" "Dana, here on this board" \
      "The Sysop@1:234/567" "Questions about the board" >"$door_dir/PV12.ADD"
  # As the BBS would have them: node 3 runs this door (program 1) for Sam,
  # node 1 is Dana reading messages.
  "$bin/bbsnode" --bbs "$bbs" use 3 12 --activity 8 --detail 1 >/dev/null
  "$bin/bbsnode" --bbs "$bbs" use 1 2 --activity 1 >/dev/null
}

pelv_sample_nodemsg() {
  "$1/bbsnode" --bbs "$2" nodemsg 3 'Hi Sam, see you in the chat room!' \
      --from-node 1 --from "Dana Reader" >/dev/null
}
