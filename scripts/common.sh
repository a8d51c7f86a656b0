# Shared by the build scripts: installs what is missing, then configures and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

install_packages()
{
    local missing=()
    while read -r package; do
        [ -n "$package" ] || continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done < "$ROOT/scripts/packages.txt"

    [ ${#missing[@]} -eq 0 ] && return 0

    local line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        sh -c "$line"
    else
        echo "These Debian packages are missing. Install them as root, then run this again:" >&2
        echo "  sudo sh -c '$line'" >&2
        exit 1
    fi
}

# configure_and_build DIR [cmake options...] -- [targets...]: non-zero when either fails.
configure_and_build()
{
    local dir="$1"; shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    targets=("$@")

    cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" || return 1
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$dir" -j "$JOBS" --target "${targets[@]}" || return 1
    else
        cmake --build "$dir" -j "$JOBS" || return 1
    fi
}
