#!/usr/bin/env bash
# Starts QGIS Desktop on a virtual display with the command host; passes when the self-test
# found the "[Quarvel]" button and saw the welcome box and page 1 appear.
set -euo pipefail
BUILD=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
REPORT=$WORK/report.txt
status=0
# The test run exports QT_QPA_PLATFORM=offscreen for the widget tests; QGIS Desktop must use
# the virtual display instead (offscreen has no clipboard, which QGIS needs at start).
env -u QT_QPA_PLATFORM QUARVEL_SELFTEST="$REPORT" timeout --kill-after=10 180 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$BUILD/run-qgis.sh" >"$WORK/qgis.log" 2>&1 ||
    status=$?
cat "$REPORT" 2>/dev/null || true
fail() {
    echo "smoke: $1 (QGIS exit status $status)" >&2
    tail -20 "$WORK/qgis.log" >&2
    exit 1
}
[ -f "$REPORT" ] || fail "no self-test report"
grep -qxF "button: [Quarvel] | Launch Quarvel converter" "$REPORT" || fail "no [Quarvel] button"
grep -qxF "window: Welcome to Quarvel Converter" "$REPORT" || fail "no welcome box"
grep -qxF "window: Quarvel Converter, Step 1: Base Thematic Layer" "$REPORT" || fail "no page 1"
grep -qxF "done" "$REPORT" || fail "the self-test did not finish"
[ "$status" -eq 0 ] || fail "QGIS did not end cleanly"
echo "smoke: passed"
