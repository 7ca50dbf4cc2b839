#!/bin/sh
# Runs one GoogleTest program and lets it pass only when GoogleTest itself
# ran to its end.  A test that ends its process early (an exit path of the
# door taken with code 0, a stray exit() or _exit()) would otherwise be
# counted as passed by its exit status alone.  GoogleTest creates the file
# named by TEST_PREMATURE_EXIT_FILE when it starts and deletes it when it
# finishes normally: a file still there after status 0 is an unfinished run.
# The file is made here first, so that a program that ends before GoogleTest
# starts is caught too.
#
#   gtest_finished.sh [--wine] PROGRAM ARG...
#
# --wine: PROGRAM is the Windows emulator's command line (the file's name is
# then given to the program as a path on Wine's Z: drive, the Linux root).
set -u
windows_path=""
if [ "${1:-}" = "--wine" ]; then
  windows_path=1
  shift
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/pelv-gtest.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
marker=$dir/running
if [ -n "$windows_path" ]; then
  TEST_PREMATURE_EXIT_FILE="Z:$(printf '%s' "$marker" | tr / '\\')"
else
  TEST_PREMATURE_EXIT_FILE=$marker
fi
: >"$marker" || exit 1
export TEST_PREMATURE_EXIT_FILE
"$@"
status=$?
if [ "$status" -eq 0 ] && [ -e "$marker" ]; then
  echo "gtest_finished: the test program ended with status 0 before GoogleTest finished" \
       "(it exited from inside a test): counted as failed" >&2
  exit 1
fi
exit "$status"
