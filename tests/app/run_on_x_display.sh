#!/usr/bin/env bash
# Runs a test program on an X display of its own with a window manager: a
# virtual X server on a free display and openbox managing it, the program
# with DISPLAY and TEC_X_DISPLAY naming that display; both are stopped
# afterwards (only the processes started here, by their ids).
# TEC_X_SCREEN_FILE names the server's screen memory, a file in the xwd
# format that the server keeps as the display shows it: a check reads the
# screen from there, since a screen read through the server (xwd -root, a
# grab of the root window) can be composed from the windows' own contents
# and then shows what the display does not.  The pointer is not drawn, so
# that it cannot lie over the pixels a check compares.
# Usage: run_on_x_display.sh <program> [arguments...]
# Exit: the program's; 77 (skipped) when Xvfb or openbox is not installed
# or the program skipped its tests.
# Every wait is on a condition (the server's display number written, the
# window manager's start-up command run); the limits are hang guards only.
set -u
if [ $# -lt 1 ]; then
    echo "usage: run_on_x_display.sh <program> [arguments...]" >&2
    exit 2
fi
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tec-x-XXXXXX")" || exit 1
server_pid=""
wm_pid=""
program_pid=""

stop() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    return 0
}
cleanup() {
    stop "$program_pid"
    stop "$wm_pid"
    stop "$server_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Waits until the command succeeds; false when the process ends first or
# the hang guard (120 s) passes.
wait_until() {
    local pid="$1" what="$2" tries=0
    shift 2
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$what ended before it was ready" >&2
            return 1
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 1200 ]; then
            echo "$what was not ready within 120 s" >&2
            return 1
        fi
        sleep 0.1
    done
}
whole_line() { [ -s "$1" ] && [ -z "$(tail -c 1 "$1")" ]; }

# The server picks a free display and writes its number once it accepts
# connections.
mkdir -p "$work/screen"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -nocursor -fbdir "$work/screen" 3>"$work/display" >"$work/server.log" 2>&1 &
server_pid=$!
if ! wait_until "$server_pid" "the X server" whole_line "$work/display"; then
    cat "$work/server.log" >&2
    exit 1
fi
display=":$(tr -d '[:space:]' <"$work/display")"

# The window manager runs its start-up command once it manages the screen.
# Its own files go to the scratch folder.
mkdir -p "$work/wm"
HOME="$work/wm" XDG_CONFIG_HOME="$work/wm/config" XDG_CACHE_HOME="$work/wm/cache" \
    XDG_DATA_HOME="$work/wm/data" DISPLAY="$display" \
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
if ! wait_until "$wm_pid" "the window manager" test -e "$work/wm-ready"; then
    cat "$work/wm.log" >&2
    exit 1
fi

# The program in the background, so that a signal stops it too.
DISPLAY="$display" TEC_X_DISPLAY="$display" TEC_X_SCREEN_FILE="$work/screen/Xvfb_screen0" "$@" >"$work/program.log" 2>&1 &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=""
cat "$work/program.log"
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$work/program.log"; then
    exit 77
fi
exit "$status"
