#!/bin/sh
# The test runner (gtest_finished.sh) counts a GoogleTest program as passed
# only when GoogleTest ran to its end: a test that exits with status 0 from
# inside, or that takes the door's exit path, fails.
#
#   runner_test.sh RUNNER PROGRAM [EMULATOR...]
# With an emulator (Wine), PROGRAM is a Windows program run through it.
set -u
runner=$1 program=$2
shift 2
failed=0
check() {   # check pass|fail TEST
  want=$1 name=$2
  if [ -n "$emulator" ]; then
    # shellcheck disable=SC2086
    sh "$runner" --wine $emulator "$program" --gtest_filter="Runner.$name" >"$log" 2>&1
  else
    sh "$runner" "$program" --gtest_filter="Runner.$name" >"$log" 2>&1
  fi
  status=$?
  if { [ "$want" = pass ] && [ $status -ne 0 ]; } || { [ "$want" = fail ] && [ $status -eq 0 ]; }; then
    echo "Runner.$name: wanted $want, the runner gave status $status:"
    sed 's/^/  /' "$log"
    failed=1
  else
    echo "Runner.$name: $want (status $status), as it should"
  fi
}
emulator="$*"
log=$(mktemp "${TMPDIR:-/tmp}/pelv-runner.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
check pass Finishes
check fail ExitsWithZeroInsideATest
check fail TakesTheDoorsExitPath
exit $failed
