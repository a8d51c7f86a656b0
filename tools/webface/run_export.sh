#!/usr/bin/env bash
# run_export.sh WEB_FACE_RUN CHECKER EXPORT_FOLDER [LIVE_SHOT.png]
# One web export of the product's editor on a virtual display with a window
# manager, then the checker on what it wrote.
set -euo pipefail
run=$1 checker=$2 folder=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$folder"
"$here/../../tests/drivegl/run_under_xvfb.sh" "$run" "$folder" "$@"
exec python3 "$checker" "$folder"
