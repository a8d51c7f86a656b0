#!/usr/bin/env bash
# install_check.sh BUILD_DIR: `cmake --install` into a scratch DESTDIR puts the
# VST3 bundle and the .clap where Linux hosts look: the system folders as
# root, the user's ~/.vst3 and ~/.clap otherwise; and the factory folder.
set -uo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"

if ! DESTDIR="$scratch/root" cmake --install "$build" > "$scratch/log" 2>&1; then
    cat "$scratch/log"
    exit 1
fi

if [ "$(id -u)" = 0 ]; then
    vst3="$scratch/root/usr/lib/vst3"
    clap="$scratch/root/usr/lib/clap"
else
    vst3="$scratch/root$HOME/.vst3"
    clap="$scratch/root$HOME/.clap"
fi

status=0
for file in "$vst3/Sorrelwick Amp.vst3/Contents/x86_64-linux/Sorrelwick Amp.so" "$clap/SorrelwickAmp.clap"; do
    if [ -f "$file" ]; then
        echo "installed: ${file#$scratch/root}"
    else
        echo "missing: ${file#$scratch/root}"
        status=1
    fi
done

# The factory folder: everything its set list names.
factory="$scratch/root/opt/Velmora/Amps/Sorrelwick Amp/Factory"
if [ -f "$factory/sets/SorrelwickAmp.txt" ]; then
    while IFS= read -r line; do
        line="${line%$'\r'}"
        case "$line" in ''|'#'*) continue ;; esac
        if [ ! -f "$factory/$line" ]; then
            echo "missing from the factory folder: $line"
            status=1
        fi
    done < "$factory/sets/SorrelwickAmp.txt"
else
    echo "missing: the factory set list"
    status=1
fi
exit "$status"
