#!/usr/bin/env bash
# Ardour 7 as a real host of the VST3 plug-in, headless: for each case a session
# with a mono track playing a guitar phrase through the plug-in with the factory
# content installed; the live session is exported, saved, reopened by
# ardour7-export and exported again; the two exports must both sound and match.
#
# usage: ardour_reopen.sh BUNDLE.vst3 FACTORY_ROOT SCRATCH_FOLDER
#
# Ardour 7.3's own faults are kept out of the result, and only those:
# - Its AVX-512 mixing routine (x86_avx512f_mix_buffers_no_gain) takes its
#   alignment steps without checking how many frames remain and writes past the
#   export graph's buffers; glibc then aborts at a later free ("free(): invalid
#   next size", "double free or corruption"). On a CPU with avx512f, 11 of 20
#   play steps died so with the plug-in and 4 of 20 without it; with Ardour kept
#   off those routines, 0 of 20 and 0 of 30. Ardour 8.5 fixed it ("Fix potential
#   memory corruption in AVX512f DSP"). ARDOUR_FPU_FLAGS, Ardour's own override
#   of its CPU feature detection, is set to this CPU's other features (see
#   fpu_flags_without_avx512).
# - Its export from a reopened session (ardour7-export) deadlocks in about 3 %
#   of runs: the main thread holds the engine's process lock in
#   Session::start_audio_export and waits in Butler::wait_until_finished, while
#   the butler waits for that lock in Session::butler_transport_work. A normal
#   export takes 3 to 5 s: one still running after 45 s has its threads' stacks
#   taken (gdb) before it is killed, and only that deadlock's stacks make it run
#   again, four times at most (on a loaded machine up to one export in five
#   hangs so). Any other hang, and any step that dies of a signal or
#   fails, fails the test at once with its log (and the stacks from a core dump).
# - Its export from a reopened session can start while the session's latency
#   update still runs. Loading ends with Session::hookup_io updating the
#   latencies and asking the engine for another update, which the Dummy backend's
#   process thread runs (PortManager::graph_order_callback ->
#   Session::update_latency_compensation) while ardour7-export, at once, sets up
#   and starts the export. The backend's own playback port latency is 256 or 272
#   samples depending on that update (capture 768 or 784), nothing of the
#   plug-in's: Ardour read the plug-in's latency 50,736 times in 37 exports, 63
#   every time, and the plug-in's delay from input to output was the same in
#   every export. When the export channels' delay lines
#   (PortExportChannel::prepare_export) get one figure and the route runs aligned
#   to the other, the reopened export comes out 16 samples early or late against
#   the live one: 7 of 172 reopened exports under gdb (which slows the set-up),
#   3 of 696 without, 4 of about 540 in whole runs of this script. One such
#   failing export, traced: delay lines set for 256, the backend's update
#   running, the export started with the session at 272, the plug-in run at 272,
#   16 early.
#   ardour_latency_watch.cpp, preloaded into the export, writes both figures: the
#   export channels' latency L and the plug-in's position P while the transport
#   stands before the export rolls. Only a mismatch where the reopened export is
#   the live one moved by exactly L - P samples, with L and P apart, runs the
#   reopened export again (twice at most).
# The Lua scripts drop every reference to routes, processors and the session
# before closing it: Lua's collector would otherwise free a route after the
# session has gone. A play step's memory check, run by hand after a run of this
# script (valgrind hides AVX-512 from the program, so the first fault above
# cannot show there):
#   cd SCRATCH && env HOME=$PWD/home XDG_CONFIG_HOME=$PWD/home/.config \
#     XDG_CACHE_HOME=$PWD/home/.cache XDG_DATA_HOME=$PWD/data EXPORT_PRESET=8d0c1e9a-4f6b-4d3e-9a51-5c2b7e0f9a11 \
#     SESSION_DIR=$PWD/gain_8/take SESSION_NAME=take LATER='Gain=0.8' LD_LIBRARY_PATH=/usr/lib/ardour7 \
#     ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7 \
#     valgrind --tool=memcheck /usr/lib/ardour7/luasession TESTS/host/ardour_play.lua
#   (restore gain_8/take from template-48000/take first; it must report "ERROR SUMMARY: 0 errors").
set -u

bundle=$1 factory_root=$2 scratch=$3 watch=$4
here=$(cd "$(dirname "$0")" && pwd)
lib=/usr/lib/ardour7
jobs=${ARDOUR_TEST_JOBS:-4}

fail() { echo "FAIL: $*"; exit 1; }

command -v ardour7-lua > /dev/null && command -v ardour7-export > /dev/null && [ -x "$lib/ardour-vst3-scanner" ] \
    || fail "Ardour 7 (Debian package 'ardour') is not installed: ardour7-lua, ardour7-export or its VST3 scanner is missing"
command -v python3 > /dev/null || fail "python3 is missing"
[ -d "$bundle" ] || fail "no VST3 bundle at $bundle"
[ -f "$watch" ] || fail "no latency watch at $watch (target ardour_latency_watch)"
[ -d "$factory_root/Velmora" ] || fail "no factory content below $factory_root"

rm -rf "$scratch"
mkdir -p "$scratch/home/.vst3" "$scratch/data" || fail "cannot make $scratch"
scratch=$(cd "$scratch" && pwd)

# Ardour's own folders and the plug-in's are the test's: nothing installed on the
# machine takes part. The plug-in finds its factory content as a user install.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
export XDG_DATA_HOME=$scratch/data
# Nor any display: the plug-in's windowing code would otherwise reach ":0" (JUCE's
# fallback without DISPLAY), and Xlib ends Ardour when that server goes away.
export DISPLAY=$scratch/no-display
unset WAYLAND_DISPLAY
ln -s "$factory_root/Velmora" "$XDG_DATA_HOME/Velmora"
cp -r "$bundle" "$HOME/.vst3/" || fail "cannot copy the bundle"
# Ardour's plug-in cache keeps whole seconds: a bundle copied in the second of its
# scan would look newer than its cache entry, and Ardour would ignore the entry.
find "$HOME/.vst3" -exec touch -h -d '1 minute ago' {} + || fail "cannot date the bundle"

# Ardour 7.3's FPU flags (libs/pbd/pbd/fpu.h): the features of the CPU's flags line
# given, without AVX-512F. SSE brings flush-to-zero, SSE2 denormals-are-zero
# (every CPU with AVX-512 has both). Prints nothing for a CPU without avx512f:
# Ardour's own detection is then left alone.
fpu_flags_without_avx512() {
    local flags=" $* " value=0
    case $flags in *" avx512f "*) ;; *) return 0 ;; esac
    local has_flush_to_zero=0x1 has_denormals_are_zero=0x2 has_sse=0x4 has_sse2=0x8 has_avx=0x10 has_fma=0x40
    case $flags in *" sse "*) value=$((value | has_sse | has_flush_to_zero)) ;; esac
    case $flags in *" sse2 "*) value=$((value | has_sse2 | has_denormals_are_zero)) ;; esac
    case $flags in *" avx "*) value=$((value | has_avx)) ;; esac
    case $flags in *" fma "*) value=$((value | has_fma)) ;; esac
    echo "$value"
}

unset ARDOUR_FPU_FLAGS
fpu=$(fpu_flags_without_avx512 "$(sed -n 's/^flags[[:space:]]*: //p' /proc/cpuinfo | head -n 1)")
if [ -n "$fpu" ]; then
    export ARDOUR_FPU_FLAGS=$fpu
    echo "This CPU has AVX-512: Ardour runs without its AVX-512 routines (ARDOUR_FPU_FLAGS=$fpu)"
else
    echo "This CPU has no AVX-512: Ardour keeps its own CPU feature detection"
fi

# Exports for comparison: 24-bit WAV without dither.
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
preset=8d0c1e9a-4f6b-4d3e-9a51-5c2b7e0f9a11
format=3f2a6c8e-7b1d-4e9a-8c55-0d4b1e6f2a77
sed -e "s/dd4f6f30-f054-4e0a-8d91-67eed5d79153/$format/" -e 's/SF_16/SF_24/' -e 's/D_Shaped/D_None/' \
    "/usr/share/ardour7/export/WAV (tagged).format" > "$XDG_CONFIG_HOME/ardour7/export/test24.format"
sed -e "s/75969a1c-3133-4694-864b-a1fa50e43348/$preset/" -e "s/dd4f6f30-f054-4e0a-8d91-67eed5d79153/$format/" \
    -e 's/WAV @ session-rate/Test 24-bit/' /usr/share/ardour7/export/wav.preset > "$XDG_CONFIG_HOME/ardour7/export/test24.preset"
export EXPORT_PRESET=$preset

# The Ardour threads' stacks of a running process, by gdb.
stacks_of() {
    timeout 60 gdb -p "$1" -batch -ex 'set pagination off' -ex 'thread apply all bt' 2>&1
}

# Whether the stacks show Ardour's export deadlock: the main thread waiting for the
# butler inside start_audio_export, the butler waiting in butler_transport_work.
is_export_deadlock() {
    grep -q 'Butler::wait_until_finished' "$1" && grep -q 'start_audio_export' "$1" \
        && grep -q 'butler_transport_work' "$1"
}

# run_step STEP LOG RESET LIMIT RERUNS COMMAND...: runs one step of Ardour's in a
# folder of its own with core dumps on, its output in LOG. A step still running
# after LIMIT seconds has its stacks taken and is killed; with RERUNS "deadlock",
# Ardour's known export deadlock runs it again (four times at most). Anything else
# that goes wrong fails the step with its log.
run_step() {
    local step=$1 log=$2 reset=$3 limit=$4 reruns=$5
    shift 5
    local work=$log.d

    local attempts=5 attempt
    for attempt in $(seq 1 $attempts); do
        $reset
        rm -rf "$work"
        mkdir -p "$work"
        (cd "$work" && ulimit -c unlimited && exec "$@") > "$log" 2>&1 &
        local pid=$! exe= waited=0
        while kill -0 "$pid" 2> /dev/null && [ $waited -lt $((limit * 10)) ]; do
            exe=$(readlink "/proc/$pid/exe" 2> /dev/null || echo "$exe")
            sleep 0.1
            waited=$((waited + 1))
        done

        if kill -0 "$pid" 2> /dev/null; then
            stacks_of "$pid" > "$log.stacks"
            kill -9 "$pid" 2> /dev/null
            wait "$pid" 2> /dev/null
            if [ "$reruns" = deadlock ] && is_export_deadlock "$log.stacks" && [ $attempt -lt $attempts ]; then
                echo "RERUN: step '$step' hung in Ardour's export deadlock (attempt $attempt of $attempts)"
                continue
            fi
            echo "FAIL: step '$step' still ran after $limit s; its threads:"
            grep -E '^(Thread|#)' "$log.stacks" | head -n 120
            tail -n 30 "$log"
            return 1
        fi

        wait "$pid"
        local status=$?
        if [ $status -eq 0 ]; then
            rm -rf "$work"
            return 0
        fi

        if [ $status -gt 128 ]; then
            echo "FAIL: step '$step' died of signal $((status - 128))"
        else
            echo "FAIL: step '$step' exited with status $status"
        fi
        tail -n 30 "$log"
        local core
        core=$(ls "$work"/core* 2> /dev/null | head -n 1)
        if [ -n "$core" ] && [ -n "$exe" ]; then
            echo "Backtrace ($core):"
            timeout 120 gdb -batch -ex 'set pagination off' -ex 'thread apply all bt' "$exe" "$core" 2>&1 \
                | grep -E '^(Thread|#)' | head -n 120
        fi
        return 1
    done
}

nothing() { :; }

# Ardour reads its plug-in cache and never scans by itself.
LD_LIBRARY_PATH=$lib run_step "scan" "$scratch/scan.log" nothing 120 none \
    "$lib/ardour-vst3-scanner" -v "$HOME/.vst3/$(basename "$bundle")" || exit 1

# One recorded session per rate, the phrase written over its take.
record() {
    local rate=$1 dir=$scratch/template-$1/take
    clear_template() { rm -rf "$dir"; mkdir -p "$(dirname "$dir")"; }
    SESSION_DIR=$dir SESSION_NAME=take SESSION_RATE=$rate \
        run_step "record at $rate Hz" "$scratch/record-$rate.log" clear_template 120 none ardour7-lua "$here/ardour_record.lua" || return 1
    local take
    take=$(ls "$dir"/interchange/*/audiofiles/*.wav 2> /dev/null | head -n 1)
    [ -n "$take" ] || { echo "FAIL: no take recorded at $rate Hz"; return 1; }
    python3 "$here/wav_tools.py" phrase "$take" || return 1
}

record 48000 || exit 1
record 44100 || exit 1

# name | rate | set right after inserting | set a few seconds later
cases="gain_0|48000||Gain=0.0;Mix=0.35;Output Trim=0.6
gain_3|48000||Gain=0.3;Mix=0.35;Output Trim=0.6
gain_5|48000||Gain=0.5;Mix=0.35;Output Trim=0.6
gain_8|48000||Gain=0.8;Mix=0.35;Output Trim=0.6
gain_10|48000||Gain=1.0;Mix=0.35;Output Trim=0.6
gain_8_at_insert|48000|Gain=0.8;Mix=0.35;Output Trim=0.6|
bypassed|48000||Gain=0.8;Mix=0.35;Bypass=1
second_device|48000||Amp Device=0.007874016;Gain=0.8
crunch_channel|48000||Channel=0.4
gain_8_at_44100|44100||Gain=0.8;Mix=0.35;Output Trim=0.6"

# One case: copy the recording, play it live and export, save; reopen and export again.
run_case() {
    local name rate now later
    IFS='|' read -r name rate now later <<< "$1"
    # Ardour finds the sources below a folder named after the session's folder.
    local dir=$scratch/$name/take
    restore() { rm -rf "$dir"; mkdir -p "$(dirname "$dir")"; cp -a "$scratch/template-$rate/take" "$dir"; }

    AT_ONCE=$now LATER=$later SESSION_DIR=$dir SESSION_NAME=take \
        run_step "$name: play, export, save" "$scratch/$name-play.log" restore 120 none ardour7-lua "$here/ardour_play.lua" \
        || { echo "CASE $name: FAIL"; return 1; }

    local first
    first=$(ls "$dir"/export/*.wav 2> /dev/null | head -n 1)
    [ -n "$first" ] || { echo "FAIL: $name: the live export wrote no file"; echo "CASE $name: FAIL"; return 1; }

    # An export killed in Ardour's deadlock may leave its marks in the session folder:
    # each attempt reopens the session as the play step saved it.
    rm -rf "$dir.saved"
    cp -a "$dir" "$dir.saved" || { echo "FAIL: $name: cannot keep the saved session"; echo "CASE $name: FAIL"; return 1; }
    clear_second() { rm -f "$scratch/$name-reopened.wav"; rm -rf "$dir"; cp -a "$dir.saved" "$dir"; }
    local second=$scratch/$name-reopened.wav log=$scratch/$name-export.log tries=3 try
    for try in $(seq 1 $tries); do
        run_step "$name: reopen and export" "$log" clear_second 45 deadlock \
            env LD_PRELOAD="$watch" ardour7-export -b 24 -o "$second" "$dir" take \
            || { echo "CASE $name: FAIL"; return 1; }

        if python3 "$here/wav_tools.py" compare "$first" "$second" 0.1 > "$scratch/$name-compare.txt"; then
            echo "CASE $name: $(cat "$scratch/$name-compare.txt")"
            return 0
        fi

        local shift channels position
        # Ardour's progress lines end without a new line: the watch's may follow them.
        channels=$(sed -n 's/.*ardour-latency-watch: export channel latency \(-\{0,1\}[0-9]\{1,\}\).*/\1/p' "$log" | head -n 1)
        position=$(sed -n 's/.*ardour-latency-watch: plug-in position \(-\{0,1\}[0-9]\{1,\}\).*/\1/p' "$log" | head -n 1)
        if [ $try -lt $tries ] && [ -n "$channels" ] && [ -n "$position" ] && [ "$channels" != "$position" ] \
            && shift=$(python3 "$here/wav_tools.py" shifted "$first" "$second") \
            && [ "$shift" -eq $((channels - position)) ]; then
            local moved="$shift samples late"
            [ "$shift" -lt 0 ] && moved="$((-shift)) samples early"
            echo "RERUN: $name: the reopened export came out $moved, as Ardour's export channels made up for a latency of $channels while it ran the plug-in aligned to $position (attempt $try of $tries)"
            continue
        fi
        echo "CASE $name: FAIL: $(tr '\n' ' ' < "$scratch/$name-compare.txt")"
        return 1
    done
}

export -f run_step run_case nothing stacks_of is_export_deadlock
export scratch here watch
status=0
printf '%s\n' "$cases" | grep -E -- "${ARDOUR_TEST_ONLY:-.}" | xargs -d '\n' -P "$jobs" -I{} bash -c 'run_case "$1"' _ {} > "$scratch/cases.txt" 2>&1 || status=1
cat "$scratch/cases.txt"
grep -q "FAIL" "$scratch/cases.txt" && status=1
grep -q "^CASE" "$scratch/cases.txt" || { echo "FAIL: no case ran"; status=1; }
echo "Reruns for Ardour's export deadlock: $(grep -c '^RERUN: step' "$scratch/cases.txt")"
echo "Reruns for Ardour's two latencies in one export: $(grep -c "^RERUN: .*Ardour's export channels" "$scratch/cases.txt")"
[ $status -eq 0 ] && echo "PASS: every session played, saved and reopened alike"
exit $status
