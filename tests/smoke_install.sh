#!/usr/bin/env bash
# Installs the build into a scratch root (prefix /usr), checks the layout, then starts QGIS
# Desktop with a fresh profile that loads the installed command host. The converter is
# registered only in a scratch system store; the scratch user store names a library that is
# gone and a command that fails to start, and a second system store cannot be read: the host
# must skip each with a line in QGIS's message log and still give "[Quarvel]".
#   smoke_install.sh BUILD SOURCE FAILING_LIBRARY BINDIR LIBRARY_DIR PLUGIN_DIR MANDIR
set -euo pipefail
BUILD=$1 SOURCE=$2 FAILING=$3 BINDIR=$4 LIBDIR=$5 PLUGINDIR=$6 MANDIR=$7
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/root
fail() {
    echo "install: $1" >&2
    exit 1
}

DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >/dev/null
expected=$(
    printf '%s\n' "/usr/$BINDIR/quarvel-register" "/usr/$MANDIR/man1/quarvel-register.1" \
        "/usr/$PLUGINDIR/libquarvel_command_host.so" "/usr/$LIBDIR/libquarvel.so" \
        "/usr/$LIBDIR/qvabout.png" "/usr/$LIBDIR/qvtool.png"
    for n in 0 1 2 3 4 5 6; do echo "/usr/$LIBDIR/qv${n}hlp.htm"; done
)
actual=$(cd "$ROOT" && find . -type f | sed 's/^\.//')
diff <(sort <<<"$expected") <(sort <<<"$actual") || fail "the installed files differ (< expected, > installed)"
[ -x "$ROOT/usr/$BINDIR/quarvel-register" ] || fail "quarvel-register is not executable"
"$ROOT/usr/$BINDIR/quarvel-register" --help | grep -qF -- "--system" || fail "no --system in --help"

# Scratch stores only; nothing of the machine's or the user's own is read or written.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_CONFIG_DIRS=$WORK/unreadable:$WORK/xdg
unset QUARVEL_REGISTRY QUARVEL_REGISTRY_SCOPE
mkdir -p "$HOME" "$WORK/unreadable/quarvel/commands.conf"  # a folder where the file should be
XDG_CONFIG_DIRS=$WORK/xdg "$ROOT/usr/$BINDIR/quarvel-register" --system \
    "$ROOT/usr/$LIBDIR/libquarvel.so" >/dev/null
grep -qxF "Library=$ROOT/usr/$LIBDIR/libquarvel.so" "$WORK/xdg/quarvel/commands.conf" ||
    fail "the system store does not name the installed library"
mkdir -p "$XDG_CONFIG_HOME/quarvel"
cat >"$XDG_CONFIG_HOME/quarvel/commands.conf" <<CONF
[{11111111-2222-3333-4444-555555555555}]
ProgID=Gone.Command
Library=$WORK/gone/libgone.so
Category=QGIS Desktop Commands
[{0F0F0F0F-1111-4222-8333-444444444444}]
ProgID=Failing.Command
Library=$FAILING
Category=QGIS Desktop Commands
CONF

REPORT=$BUILD/tests/smoke_installed_qgis_desktop.report
"$SOURCE/tests/smoke_qgis.sh" "$REPORT" "$SOURCE/qgis/plugin/start-qgis.sh" "$WORK/profiles" \
    "$ROOT/usr/$PLUGINDIR" libquarvel_command_host "$SOURCE/examples/sample/sample.qgs"
for line in \
    "description: Converts ArcGIS into XML files for Quarvel" \
    "toolbar: [Quarvel]" \
    "log: Skipping a registration store: Cannot read the command registry $WORK/unreadable/quarvel/commands.conf: Is a directory" \
    "log: Skipping Gone.Command {11111111-2222-3333-4444-555555555555} of $XDG_CONFIG_HOME/quarvel/commands.conf: its library \"$WORK/gone/libgone.so\" is missing" \
    "log: Failing.Command failed to start (OnCreate returned 0x80004005); it gets no button"; do
    grep -qxF "$line" "$REPORT" || fail "the report lacks: $line"
done
[ "$(grep -c '^toolbar: ' "$REPORT")" -eq 1 ] || fail "the toolbar holds more than [Quarvel]"
echo "install: passed"
