# Sourced by the scripts that run the Windows programs under Wine:
#   . scripts/wine-lib.sh; pelv_wine_start build-win; ...; pelv_wine_stop
# A Wine prefix of its own under the build folder, no debug chatter, no
# prompts to install Mono or Gecko (so it runs headless, without a display
# or standard input), and one persistent wineserver so that each program
# starts in milliseconds instead of seconds.

pelv_wine_start() {
  local build=${1:?build folder}
  mkdir -p "$build"
  export WINEPREFIX
  WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  # The server first, so that the prefix's first boot uses it too.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init </dev/null >/dev/null 2>&1 || true
  fi
  # The prefix's services start with the first program and keep that
  # program's standard handles open for as long as they run: started here,
  # with none of a test runner's pipes, so that the runner sees a program's
  # output end when the program ends.
  wineboot </dev/null >/dev/null 2>&1 || true
}

pelv_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
}
