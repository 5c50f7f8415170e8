# What the checks of the Windows programs under Wine share (sourced, from the repository's root):
# a private X server, a private print spooler whose queues Wine's spooler lists, a Wine prefix of
# the run's own, and the window probe (WindowProbe.cpp) loaded into the unchanged window program.
#
#   desktop_start WORK QUEUE...   all three, in the folder WORK; desktop_stop (on EXIT) ends them
#   start_window FOLDER PLUGINS   the window program in FOLDER with the probe from PLUGINS; sets
#                                 $window_pid, the probe writes to $probe
#   field CONTROL COLUMN          a column of the probe's line for a control (2 class ... 10 text)
#   click CONTROL                 a real click in the middle of it (its left part for the printer
#                                 box), on a screen of $scale per cent
#   find_window SECONDS           prints the X window id with $window_caption, waiting that long

desktop_pids=()
desktop_work=
# Named in full: desktop_stop runs at exit, wherever the sourcing script has gone since.
desktop_spooler=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../scripts/spooler")
desktop_start() {
  desktop_work=$1
  shift
  local display=:$((300 + RANDOM % 200))
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((300 + RANDOM % 200)); done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  desktop_pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  export CUPS_SERVER
  CUPS_SERVER=$("$desktop_spooler" start --owner $$ "$desktop_work/cups" "$@")
  # Made with the display and the spooler in place.
  export WINEPREFIX=$desktop_work/wine WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
  probe=$desktop_work/probe.txt
}

desktop_stop() {
  [ -n "$desktop_work" ] || return 0
  WINEPREFIX=$desktop_work/wine wineserver -k >/dev/null 2>&1 || true
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$desktop_spooler" stop "$desktop_work/cups" >/dev/null 2>&1 || true
}

windows_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

start_window() {
  rm -f "$probe"
  # Wine keeps the host's QT_* variables from Windows programs; WINEQT_* reach them as QT_*.
  (cd "$1" && WINEQT_QPA_GENERIC_PLUGINS=qdxwindowprobe WINEQT_PLUGIN_PATH=$(windows_path "$2") \
    QDX_WINDOW_PROBE=$(windows_path "$probe") exec wine qdx-test-bench.exe) \
    >>"$desktop_work/window.log" 2>&1 &
  window_pid=$!
  desktop_pids+=("$window_pid")
}

field() {
  awk -F'\t' -v name="$1" -v column="$2" '$1 == name { print $column; exit }' "$probe" 2>/dev/null
}

scale=100 # the probe tells Qt's device-independent pixels
click() {
  local x y w h
  read -r x y w h < <(awk -F'\t' -v name="$1" '$1 == name { print $6, $7, $8, $9; exit }' "$probe")
  if [ "$1" = cboPrn ]; then w=60; fi
  xdotool mousemove $(((x + w / 2) * scale / 100)) $(((y + h / 2) * scale / 100)) click 1
  sleep 0.3
}

wait_until() { # SECONDS COMMAND...: until the command succeeds
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  "$@"
}

# The versions shown or a request ended: option boxes enabled, no busy cursor.
idle() {
  [ "$(field chkboxFront 4)" = 1 ] && [ "$(field btnSubmit 4)" = 1 ] &&
    grep -qx $'cursor\t-1' "$probe" 2>/dev/null
}

# xdotool ends at the first X error, and a window Wine destroys while the search reads its name is
# one (BadWindow), so each search is asked again rather than trusted with --sync.
find_window() {
  local id
  for _ in $(seq $(($1 * 5))); do
    id=$(xdotool search --name "^$window_caption\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

window_caption="Tamsel Sample Code - Printing and Magnetic Encoding"
window_controls=(GroupBox1 lblVersions GroupBox2 cboPrn gbPrint chkboxFront chkboxBack gbMag
  chkboxMagEncoder GroupBox5 lblStatus btnSubmit btnExit)
