#!/usr/bin/env bash
# Ardour 7 as a real host of the VST3 plug-in, headless: for each case a session
# with a mono track playing a guitar phrase through the plug-in with the factory
# content installed; the live session is exported, saved, reopened by
# ardour7-export and exported again; the two exports must both sound and match.
#
# usage: ardour_reopen.sh BUNDLE.vst3 FACTORY_ROOT SCRATCH_FOLDER
#
# Ardour 7.3 itself crashes now and then in headless runs (heap corruption in its
# export graph), and now and then its export never starts (the main thread waits
# for the butler, which waits for a transport change no process cycle brings;
# no plug-in code is running then): a step that dies of a signal or hangs is run
# again, twice at most, and named in the output; a step that fails so three
# times fails the test.
set -u

bundle=$1 factory_root=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
lib=/usr/lib/ardour7
jobs=${ARDOUR_TEST_JOBS:-4}

fail() { echo "FAIL: $*"; exit 1; }

command -v ardour7-lua > /dev/null && command -v ardour7-export > /dev/null && [ -x "$lib/ardour-vst3-scanner" ] \
    || fail "Ardour 7 (Debian package 'ardour') is not installed: ardour7-lua, ardour7-export or its VST3 scanner is missing"
command -v python3 > /dev/null || fail "python3 is missing"
[ -d "$bundle" ] || fail "no VST3 bundle at $bundle"
[ -d "$factory_root/Velmora" ] || fail "no factory content below $factory_root"

rm -rf "$scratch"
mkdir -p "$scratch/home/.vst3" "$scratch/data" || fail "cannot make $scratch"

# Ardour's own folders and the plug-in's are the test's: nothing installed on the
# machine takes part. The plug-in finds its factory content as a user install.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
export XDG_DATA_HOME=$scratch/data
ln -s "$factory_root/Velmora" "$XDG_DATA_HOME/Velmora"
cp -r "$bundle" "$HOME/.vst3/" || fail "cannot copy the bundle"
# Ardour's plug-in cache keeps whole seconds: a bundle copied in the second of its
# scan would look newer than its cache entry, and Ardour would ignore the entry.
find "$HOME/.vst3" -exec touch -h -d '1 minute ago' {} + || fail "cannot date the bundle"

# Exports for comparison: 24-bit WAV without dither.
mkdir -p "$XDG_CONFIG_HOME/ardour7/export"
preset=8d0c1e9a-4f6b-4d3e-9a51-5c2b7e0f9a11
format=3f2a6c8e-7b1d-4e9a-8c55-0d4b1e6f2a77
sed -e "s/dd4f6f30-f054-4e0a-8d91-67eed5d79153/$format/" -e 's/SF_16/SF_24/' -e 's/D_Shaped/D_None/' \
    "/usr/share/ardour7/export/WAV (tagged).format" > "$XDG_CONFIG_HOME/ardour7/export/test24.format"
sed -e "s/75969a1c-3133-4694-864b-a1fa50e43348/$preset/" -e "s/dd4f6f30-f054-4e0a-8d91-67eed5d79153/$format/" \
    -e 's/WAV @ session-rate/Test 24-bit/' /usr/share/ardour7/export/wav.preset > "$XDG_CONFIG_HOME/ardour7/export/test24.preset"
export EXPORT_PRESET=$preset

# Runs one step of Ardour's with its log in $log; reruns it when Ardour dies of a signal.
run_step() {
    local step=$1 log=$2 reset=$3
    shift 3

    for attempt in 1 2 3; do
        $reset
        timeout -k 10 120 "$@" > "$log" 2>&1
        local status=$?

        [ $status -eq 0 ] && return 0

        if [ $status -eq 124 ] || [ $status -eq 137 ]; then
            echo "RERUN: step '$step' hung inside Ardour for two minutes (attempt $attempt of 3)"
            continue
        fi

        if [ $status -gt 128 ]; then
            echo "RERUN: step '$step' died of signal $((status - 128)) inside Ardour (attempt $attempt of 3)"
            continue
        fi

        echo "FAIL: step '$step' exited with status $status"
        tail -n 30 "$log"
        return 1
    done

    echo "FAIL: step '$step' died or hung inside Ardour three times"
    tail -n 30 "$log"
    return 1
}

nothing() { :; }

# Ardour reads its plug-in cache and never scans by itself.
LD_LIBRARY_PATH=$lib run_step "scan" "$scratch/scan.log" nothing \
    "$lib/ardour-vst3-scanner" -v "$HOME/.vst3/$(basename "$bundle")" || exit 1

# One recorded session per rate, the phrase written over its take.
record() {
    local rate=$1 dir=$scratch/template-$1/take
    clear_template() { rm -rf "$dir"; mkdir -p "$(dirname "$dir")"; }
    SESSION_DIR=$dir SESSION_NAME=take SESSION_RATE=$rate \
        run_step "record at $rate Hz" "$scratch/record-$rate.log" clear_template ardour7-lua "$here/ardour_record.lua" || return 1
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
        run_step "$name: play, export, save" "$scratch/$name-play.log" restore ardour7-lua "$here/ardour_play.lua" \
        || { echo "CASE $name: FAIL"; return 1; }

    local first
    first=$(ls "$dir"/export/*.wav 2> /dev/null | head -n 1)
    [ -n "$first" ] || { echo "FAIL: $name: the live export wrote no file"; echo "CASE $name: FAIL"; return 1; }

    clear_second() { rm -f "$scratch/$name-reopened.wav"; }
    run_step "$name: reopen and export" "$scratch/$name-export.log" clear_second \
        ardour7-export -b 24 -o "$scratch/$name-reopened.wav" "$dir" take \
        || { echo "CASE $name: FAIL"; return 1; }

    if python3 "$here/wav_tools.py" compare "$first" "$scratch/$name-reopened.wav" 0.1 > "$scratch/$name-compare.txt"; then
        echo "CASE $name: $(cat "$scratch/$name-compare.txt")"
    else
        echo "CASE $name: FAIL: $(tr '\n' ' ' < "$scratch/$name-compare.txt")"
        return 1
    fi
}

export -f run_step run_case nothing
export scratch here
status=0
printf '%s\n' "$cases" | grep -E -- "${ARDOUR_TEST_ONLY:-.}" | xargs -d '\n' -P "$jobs" -I{} bash -c 'run_case "$1"' _ {} > "$scratch/cases.txt" 2>&1 || status=1
cat "$scratch/cases.txt"
grep -q "FAIL" "$scratch/cases.txt" && status=1
[ $status -eq 0 ] && echo "PASS: every session played, saved and reopened alike"
exit $status
