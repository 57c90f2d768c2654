# Sourced by the measuring scripts that draw under Xvfb (after their cd to
# the source folder): a temporary folder, $work, and start_xvfb, which starts
# an Xvfb server on a free display with Mesa's software renderer; both are
# gone when the script ends.
#
#   start_xvfb SCREEN [XVFB OPTION...]    for example start_xvfb 1024x768x24
work=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  local screen=$1 fd display
  shift
  # Xvfb picks a free display and writes its number to the pipe.
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp "$@" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 display <&"$fd"
  export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1
}
