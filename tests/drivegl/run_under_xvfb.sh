#!/usr/bin/env bash
# run_under_xvfb.sh PROGRAM [ARGS...]
# Runs a GL test program on a virtual display with a window manager, which
# JUCE's windows need to be mapped, and ends both afterwards. XVFB_SCREEN
# sets the screen (1280x720x24 unless given).
#
# Many of these runs start at once under ctest: each looks for a free display
# from a random number of its own, so two runs rarely race for the same one.
exec xvfb-run -n $((100 + RANDOM % 4000)) -a -s "-screen 0 ${XVFB_SCREEN:-1280x720x24}" bash -c '
    manager_is_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }

    # JUCE looks up the atoms of the window manager once, as it opens the
    # display: a program started before the manager is up fails its first
    # window with an X error. A manager that is not up after 15 s is started
    # again; a display that never gets one fails the run rather than the test.
    wm=
    for attempt in 1 2 3; do
        openbox > /dev/null 2>&1 &
        wm=$!
        for _ in $(seq 1 150); do
            manager_is_up && break 2
            kill -0 "$wm" 2> /dev/null || break
            sleep 0.1
        done
        kill "$wm" 2> /dev/null
        wait "$wm" 2> /dev/null
        wm=
    done
    if [ -z "$wm" ]; then
        echo "run_under_xvfb: no window manager came up on display $DISPLAY" >&2
        exit 1
    fi

    "$@"
    status=$?
    kill "$wm" 2> /dev/null
    wait "$wm" 2> /dev/null
    exit "$status"' bash "$@"
