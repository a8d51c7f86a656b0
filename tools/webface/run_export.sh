#!/usr/bin/env bash
# run_export.sh WEB_FACE_RUN FACTORY_ROOT EXPORT_FOLDER [LIVE_SHOT.png]
# One web export of the product's editor on a virtual display with a window
# manager, in a home folder of its own whose user-level factory folder is the
# build's, then the checker on what it wrote.
set -euo pipefail
run=$1 factory=$(cd "$2" && pwd) folder=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share"
ln -s "$factory/Velmora" "$home/.local/share/Velmora"
rm -rf "$folder"
# A screen the editor fits on at its design size.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XVFB_SCREEN=1672x941x24 \
    "$here/../../tests/drivegl/run_under_xvfb.sh" "$run" "$folder" "$@"
python3 "$here/check_web_face.py" "$folder"
