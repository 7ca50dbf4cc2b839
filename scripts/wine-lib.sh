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
  # The server first, so that the boot uses it too.  The boot (which
  # makes the prefix when it is new) starts Wine's own services here, away
  # from any caller's output: started by the first test program instead,
  # they would hold its output pipe open and make it seem to hang.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wineboot </dev/null >/dev/null 2>&1 || true
}

pelv_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
}
