#!/usr/bin/env bash
# standalone_starts.sh no-display|xvfb PROGRAM
# no-display: the program must still be running after a few seconds without
# a display (it plays window-less), not crash or quit. ctest gives it a DISPLAY
# that no server answers (JUCE would try ":0" without one).
# xvfb: under a virtual display of its own the program's window must appear.
set -uo pipefail
mode="$1"
program="$2"

case "$mode" in
    no-display)
        if xdpyinfo > /dev/null 2>&1; then
            echo "DISPLAY=${DISPLAY:-:0} is served: the window-less start needs a display name no server answers"
            exit 1
        fi
        env -u WAYLAND_DISPLAY timeout 5 "$program" > /dev/null 2>&1
        status=$?
        if [ "$status" -ne 124 ]; then
            echo "the program ended with status $status instead of running"
            exit 1
        fi
        echo "running without a display"
        ;;
    xvfb)
        XVFB_SCREEN=1280x800x24 exec "$(dirname "$0")/../drivegl/run_under_xvfb.sh" bash -c '
            "$1" > /dev/null 2>&1 &
            pid=$!
            found=1
            for _ in $(seq 1 300); do
                if ! kill -0 "$pid" 2> /dev/null; then
                    echo "the program ended before showing a window"
                    exit 1
                fi
                if xwininfo -root -tree | grep -q "\"Velmora Sorrelwick Amp\""; then
                    found=0
                    break
                fi
                sleep 0.1
            done
            kill "$pid"
            wait "$pid" 2> /dev/null
            [ "$found" -eq 0 ] && echo "window shown" || echo "no window appeared within 30 s"
            exit "$found"' bash "$program"
        ;;
    *)
        echo "usage: $0 no-display|xvfb PROGRAM"
        exit 2
        ;;
esac
