#!/usr/bin/env bash
# run_under_xvfb.sh PROGRAM [ARGS...]
# Runs a GL test program on a virtual display of its own with a window manager,
# which JUCE's windows need to be mapped, and ends both afterwards. XVFB_SCREEN
# sets the screen (1280x720x24 unless given). The program finds the manager's
# process id in XVFB_WINDOW_MANAGER_PID, to hold it still (SIGSTOP) for what a
# window does before the manager frames it.
#
# Many of these runs start at once under ctest, and other programs may serve
# displays of their own (":0" among them): each run starts its server on a
# display number from a random start above 100, and a server that finds its
# number taken (it says so and ends) is started again on another, so that no run
# ever talks to a server it did not start.
set -u
screen=${XVFB_SCREEN:-1280x720x24}
work=$(mktemp -d)
server= wm=

finish() {
    # A manager held still by the program ends only once it runs again.
    [ -n "$wm" ] && kill "$wm" 2> /dev/null && { kill -CONT "$wm"; wait "$wm"; } 2> /dev/null
    [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

# came_up CHECK PID: whether CHECK holds within 15 s, while PID still runs.
came_up() {
    for _ in $(seq 1 150); do
        $1 && return 0
        kill -0 "$2" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop() {
    kill "$1" 2> /dev/null
    wait "$1" 2> /dev/null
}

# start_until_up VARIABLE CHECK TRIES COMMAND...: starts COMMAND in the background
# until CHECK holds within 15 s of a start, at most TRIES times. VARIABLE holds
# the running start's process id (for finish), empty when none came up.
start_until_up() {
    local variable=$1 check=$2 tries=$3
    shift 3
    for _ in $(seq 1 "$tries"); do
        "$@" &
        printf -v "$variable" '%s' "$!"
        came_up "$check" "${!variable}" && return 0
        stop "${!variable}"
        printf -v "$variable" ''
    done
    return 1
}

# The server writes its display number to the descriptor given once it serves,
# and ends at once when the number is taken: each start tries another number.
serve_on_a_free_display() {
    local number=$((100 + RANDOM % 4000))
    : > "$work/ready"
    xauth -q -f "$work/auth" add ":$number" . "$(mcookie)" 2> /dev/null
    exec Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -auth "$work/auth" -displayfd 3 \
        3> "$work/ready" > "$work/server.log" 2>&1
}

server_is_up() { [ -s "$work/ready" ]; }
manager_is_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }

if ! start_until_up server server_is_up 8 serve_on_a_free_display; then
    echo "run_under_xvfb: no virtual display could be started" >&2
    cat "$work/server.log" >&2
    exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$work/ready")" XAUTHORITY="$work/auth"

# JUCE looks up the atoms of the window manager once, as it opens the
# display: a program started before the manager is up fails its first
# window with an X error. A manager that is not up after 15 s is started
# again; a display that never gets one fails the run rather than the test.
run_openbox() { exec openbox > /dev/null 2>&1; }
if ! start_until_up wm manager_is_up 3 run_openbox; then
    echo "run_under_xvfb: no window manager came up on display $DISPLAY" >&2
    exit 1
fi
export XVFB_WINDOW_MANAGER_PID=$wm

"$@"
