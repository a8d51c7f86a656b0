#!/usr/bin/env bash
# reports_our_race.sh PROGRAM: runs the deliberate GL-thread race under a
# virtual display and passes only when ThreadSanitizer, with the suppressions
# named in TSAN_OPTIONS, still reports it.
set -u
case " ${TSAN_OPTIONS:-} " in
    *" suppressions="*) ;;
    *) echo "TSAN_OPTIONS names no suppressions file: run the threaded tests through scripts/test"; exit 1 ;;
esac

output="$("$(dirname "$0")/../drivegl/run_under_xvfb.sh" "$1" 2>&1)"
echo "$output"

if grep -q "WARNING: ThreadSanitizer: data race" <<< "$output" && grep -q "renderOpenGL .*tests/tsan/DeliberateRace.cpp" <<< "$output"; then
    echo "the race of ours was reported"
    exit 0
fi

echo "the race of ours went unreported: the suppressions hide too much"
exit 1
