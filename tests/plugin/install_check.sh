#!/usr/bin/env bash
# install_check.sh BUILD_DIR: `cmake --install` into a scratch DESTDIR puts the
# VST3 bundle and the .clap where Linux hosts look and fills the factory folder
# the product reads: the system folders as root; for a normal user ~/.vst3,
# ~/.clap and the user-level factory folder below the XDG data folder. Run as
# root, it checks the normal user's install too, as the user "nobody".
set -uo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
status=0

# expect ROOT VST3_FOLDER CLAP_FOLDER FACTORY_FOLDER: the files one install laid out.
expect()
{
    local root="$1" vst3="$2" clap="$3" factory="$4"
    for file in "$vst3/Sorrelwick Amp.vst3/Contents/x86_64-linux/Sorrelwick Amp.so" "$clap/SorrelwickAmp.clap"; do
        if [ -f "$root$file" ]; then
            echo "installed: $file"
        else
            echo "missing: $file"
            status=1
        fi
    done

    # The factory folder: everything its set list names.
    if [ ! -f "$root$factory/sets/SorrelwickAmp.txt" ]; then
        echo "missing: the factory set list in $factory"
        status=1
        return
    fi
    local line missing=0
    while IFS= read -r line; do
        line="${line%$'\r'}"
        case "$line" in ''|'#'*) continue ;; esac
        if [ ! -f "$root$factory/$line" ]; then
            echo "missing from the factory folder: $line"
            missing=1
        fi
    done < "$root$factory/sets/SorrelwickAmp.txt"
    [ "$missing" -eq 0 ] && echo "factory content in: $factory" || status=1
}

product="Velmora/Amps/Sorrelwick Amp/Factory"
home="$scratch/home"
mkdir -p "$home"

if ! env -u XDG_DATA_HOME HOME="$home" DESTDIR="$scratch/as-invoker" cmake --install "$build" > "$scratch/log" 2>&1; then
    cat "$scratch/log"
    exit 1
fi

if [ "$(id -u)" = 0 ]; then
    expect "$scratch/as-invoker" /usr/lib/vst3 /usr/lib/clap "/opt/$product"

    # A normal user's install, with the data folder named by XDG_DATA_HOME. The
    # build tree is not the user's, so the install script runs as cmake --install
    # runs it, without writing the build tree's install manifest.
    user_home="$scratch/user"
    mkdir -p "$user_home" && chown nobody "$user_home" "$scratch"
    if ! setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env HOME="$user_home" XDG_DATA_HOME="$user_home/data" DESTDIR="$scratch/as-user" \
            cmake -P "$build/install-plugins.cmake" > "$scratch/user-log" 2>&1; then
        cat "$scratch/user-log"
        exit 1
    fi
    expect "$scratch/as-user" "$user_home/.vst3" "$user_home/.clap" "$user_home/data/$product"
else
    expect "$scratch/as-invoker" "$home/.vst3" "$home/.clap" "$home/.local/share/$product"
fi
exit "$status"
