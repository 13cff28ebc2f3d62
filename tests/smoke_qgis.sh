#!/usr/bin/env bash
# Starts QGIS Desktop (COMMAND) on a virtual display with the command host's self-test, which
# writes REPORT; passes when the self-test found the "[Quarvel]" button and saw the welcome box
# and page 1 appear. The report stays for the caller's own checks.
#   smoke_qgis.sh REPORT COMMAND [ARGUMENT...]
set -euo pipefail
REPORT=$1
shift
LOG=$REPORT.qgis.log
rm -f "$REPORT"
status=0
# The test run exports QT_QPA_PLATFORM=offscreen for the widget tests; QGIS Desktop must use
# the virtual display instead (offscreen has no clipboard, which QGIS needs at start).
env -u QT_QPA_PLATFORM QUARVEL_SELFTEST="$REPORT" timeout --kill-after=10 180 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$@" >"$LOG" 2>&1 || status=$?
cat "$REPORT" 2>/dev/null || true
fail() {
    echo "smoke: $1 (QGIS exit status $status)" >&2
    tail -20 "$LOG" >&2
    exit 1
}
[ -f "$REPORT" ] || fail "no self-test report"
grep -qxF "button: [Quarvel] | Launch Quarvel converter" "$REPORT" || fail "no [Quarvel] button"
grep -qxF "window: Welcome to Quarvel Converter" "$REPORT" || fail "no welcome box"
grep -qxF "window: Quarvel Converter, Step 1: Base Thematic Layer" "$REPORT" || fail "no page 1"
grep -qxF "done" "$REPORT" || fail "the self-test did not finish"
[ "$status" -eq 0 ] || fail "QGIS did not end cleanly"
echo "smoke: passed"
