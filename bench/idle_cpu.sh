#!/usr/bin/env bash
# idle_cpu.sh [options] BUILD_DIR [BUILD_DIR...]
#
# The idle cost of the stand-alone program: for each windscreen view it starts
# the program on a virtual display of its own (Xvfb, openbox, Mesa's software
# GL) with JACK's dummy driver, a fresh HOME and the build's factory content,
# leaves it untouched, and reads its CPU time (user + system, all threads) from
# /proc/PID/stat over a window. Several builds are measured in turn, view by
# view and round by round (A, B, A, B ...), so that a busy machine disturbs
# them alike; each line gives the best and the median of the rounds.
#
#   -v VIEWS     views to measure, comma separated (plains,1993,still)
#   -s WxH       the editor's size (the default size when not given)
#   -r ROUNDS    rounds per build and view (3)
#   -w SECONDS   the measuring window (10)
#   -t SECONDS   the settling time before it (8)
#   -c CPUS      pins the program with taskset (for example 2-9), and gives
#                Mesa's software rasteriser as many threads as CPUS has cores
#                (unless LP_NUM_THREADS is set)
#   -k           keep each run's HOME and log under the work folder
#   -m MINUTES   a memory run instead: one round per build and view, the
#                resident set (VmRSS) printed every minute for MINUTES
#   -H FILE      with -m: runs the program under heaptrack, writing FILE-N
#
# Prints one line per build and view: "view build best% median% rounds";
# with -m, lines "view build minute rss_kb" instead.
set -u

views="plains,1993,still"
size=""
rounds=3
window=10
settle=8
cpus=""
keep=0
minutes=0
heaptrack_file=""

while getopts "v:s:r:w:t:c:km:H:" option; do
    case "$option" in
        v) views="$OPTARG" ;;
        s) size="$OPTARG" ;;
        r) rounds="$OPTARG" ;;
        w) window="$OPTARG" ;;
        t) settle="$OPTARG" ;;
        c) cpus="$OPTARG" ;;
        k) keep=1 ;;
        m) minutes="$OPTARG" ;;
        H) heaptrack_file="$OPTARG" ;;
        *) sed -n '2,30p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

if [ $# -lt 1 ]; then
    sed -n '2,30p' "$0"
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/idle-cpu.XXXXXX")"
server="idlecpu$$"
ticks="$(getconf CLK_TCK)"
pids=()

cleanup()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    wait 2> /dev/null
    [ "$keep" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

program_of()
{
    find "$1" -type f -name "Sorrelwick Amp" -perm -u+x -path "*Standalone*" | head -n 1
}

factory_of()
{
    find "$1/factory-root" -mindepth 4 -maxdepth 4 -type d -name Factory | head -n 1
}

# Each run links the factory content into a HOME of its own: the builds' paths must be absolute.
builds=()
for build in "$@"; do
    builds+=("$(realpath "$build")")
done
set -- "${builds[@]}"

for build in "$@"; do
    if [ -z "$(program_of "$build")" ] || [ -z "$(factory_of "$build")" ]; then
        echo "idle_cpu: no stand-alone program or factory content under $build" >&2
        exit 1
    fi
done

# One display, window manager and JACK server for every run.
display=""
for candidate in $(seq $((200 + RANDOM % 3000)) 4000); do
    [ -e "/tmp/.X11-unix/X$candidate" ] || [ -e "/tmp/.X$candidate-lock" ] && continue
    Xvfb ":$candidate" -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    sleep 1
    if kill -0 "${pids[-1]}" 2> /dev/null; then
        display=":$candidate"
        break
    fi
done
[ -n "$display" ] || { echo "idle_cpu: no virtual display" >&2; exit 1; }

HOME="$work/wm-home" DISPLAY="$display" openbox > /dev/null 2>&1 &
pids+=($!)
jackd -n "$server" -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
pids+=($!)
sleep 2

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null; }

# measure BUILD VIEW ROUND INDEX: prints the CPU in % of one core.
measure()
{
    local build="$1" view="$2"
    local run="$work/run-$3-$view-build$4"
    local config="$run/home/.config/Velmora/Amps/Sorrelwick Amp" data="$run/home/.local/share/Velmora/Amps/Sorrelwick Amp"
    mkdir -p "$config" "$data"
    ln -s "$(factory_of "$build")" "$data/Factory"
    printf '{\n  "landscape": "%s"\n}\n' "$view" > "$config/settings.json"

    local launcher=()
    [ -n "$cpus" ] && launcher=(taskset -c "$cpus")
    # Mesa's software rasteriser starts a thread per core of the machine unless told:
    # pinned, the program gets as many as it has cores.
    [ -n "$cpus" ] && [ -z "${LP_NUM_THREADS:-}" ] && launcher=(env "LP_NUM_THREADS=$(taskset -c "$cpus" nproc)" "${launcher[@]}")
    [ "$minutes" -gt 0 ] && [ -n "$heaptrack_file" ] && launcher+=(heaptrack -o "$heaptrack_file-$4")
    HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" \
        XDG_CACHE_HOME="$run/home/.cache" DISPLAY="$display" JACK_DEFAULT_SERVER="$server" \
        "${launcher[@]}" "$(program_of "$build")" > "$run/program.log" 2>&1 &
    local pid=$!

    if [ -n "$size" ]; then
        local window_id=""
        for _ in $(seq 1 100); do
            window_id="$(DISPLAY="$display" xdotool search --pid "$pid" --onlyvisible 2> /dev/null | head -n 1)"
            [ -n "$window_id" ] && break
            sleep 0.1
        done
        [ -n "$window_id" ] && DISPLAY="$display" xdotool windowsize "$window_id" "${size%x*}" "${size#*x}"
    fi

    sleep "$settle"

    if [ "$minutes" -gt 0 ]; then
        # Under heaptrack the program is the wrapper's child.
        local program="$pid"
        [ -n "$heaptrack_file" ] && program="$(pgrep -P "$pid" -x "Sorrelwick Amp" | head -n 1)"
        for minute in $(seq 0 "$minutes"); do
            echo "$view $build $minute $(awk '/^VmRSS/ { print $2 }' "/proc/$program/status" 2> /dev/null)" >&2
            [ "$minute" = "$minutes" ] || sleep 60
        done
        kill "$program" 2> /dev/null
        wait "$pid" 2> /dev/null
        return
    fi

    local before after
    before="$(cpu_ticks "$pid")"
    sleep "$window"
    after="$(cpu_ticks "$pid")"
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null

    if [ -z "$before" ] || [ -z "$after" ]; then
        echo "nan"
        return
    fi
    awk -v a="$before" -v b="$after" -v hz="$ticks" -v s="$window" 'BEGIN { printf "%.1f\n", (b - a) * 100.0 / hz / s }'
}

declare -A results
IFS=',' read -r -a view_list <<< "$views"

if [ "$minutes" -gt 0 ]; then
    index=0
    for build in "$@"; do
        index=$((index + 1))
        for view in "${view_list[@]}"; do
            measure "$build" "$view" 1 "$index" 2>&1
        done
    done
    exit 0
fi

for view in "${view_list[@]}"; do
    for round in $(seq 1 "$rounds"); do
        index=0
        for build in "$@"; do
            index=$((index + 1))
            results["$view|$build"]+="$(measure "$build" "$view" "$round" "$index") "
        done
    done
done

echo "# view build best% median% rounds (load $(cut -d' ' -f1-3 /proc/loadavg), ${window} s windows${size:+, $size})"
for view in "${view_list[@]}"; do
    for build in "$@"; do
        read -r -a figures <<< "${results["$view|$build"]}"
        sorted="$(printf '%s\n' "${figures[@]}" | sort -g)"
        best="$(head -n 1 <<< "$sorted")"
        median="$(sed -n "$(( (${#figures[@]} + 1) / 2 ))p" <<< "$sorted")"
        echo "$view $build $best $median ${figures[*]}"
    done
done
