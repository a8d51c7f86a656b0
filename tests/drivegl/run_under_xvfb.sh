#!/usr/bin/env bash
# run_under_xvfb.sh PROGRAM [ARGS...]
# Runs a GL test program on a virtual display with a window manager, which
# JUCE's windows need to be mapped, and ends both afterwards. XVFB_SCREEN
# sets the screen (1280x720x24 unless given).
exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1280x720x24}" bash -c '
    openbox > /dev/null 2>&1 &
    wm=$!
    # JUCE looks up the atoms of the window manager once, as it opens the
    # display: a program started before the manager is up fails its first
    # window with an X error, so a busy machine gets up to 30 s for it.
    for _ in $(seq 1 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
        sleep 0.1
    done
    "$@"
    status=$?
    kill "$wm" 2> /dev/null
    wait "$wm" 2> /dev/null
    exit "$status"' bash "$@"
