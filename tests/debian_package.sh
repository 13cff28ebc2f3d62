#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it with dpkg-deb: its control
# fields, its dependencies on the QGIS and Qt libraries, its files, and maintainer scripts
# that register the converter system-wide on install and unregister it on removal (run here
# on the unpacked package, with DPKG_ROOT pointing at it: the system store is the package's
# own under DPKG_ROOT, whatever XDG_CONFIG_DIRS the caller has).
#   debian_package.sh BUILD NAME VERSION REGISTER_TOOL LIBRARY PLUGIN_DIR
set -euo pipefail
BUILD=$1 NAME=$2 VERSION=$3 TOOL=$4 LIBRARY=$5 PLUGINDIR=$6
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "package: $1" >&2
    exit 1
}

(cd "$BUILD" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
    { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/*.deb)
[ "$(basename "$DEB")" = "${NAME}_${VERSION}_$(dpkg --print-architecture).deb" ] ||
    fail "unexpected file name $(basename "$DEB")"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = "$NAME" ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version is $(field Version)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
field Description | head -1 | grep -q "Quarvel" || fail "no description"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
# Dependencies as dpkg-shlibdeps computed them from the libraries the build linked, with
# the versions of the packages installed here.
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
for package in qgis "libqgis-core$(dpkg-query -W -f='${Version}' libqgis-dev | sed 's/[+~-].*//')" \
    libqt5core5a libqt5widgets5 libstdc++6 libc6; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$DEB" | awk '{print $NF}' | sed 's|^\./|/|' >"$WORK/files"
for file in "$TOOL" "$LIBRARY" "$(dirname "$LIBRARY")/qv0hlp.htm" \
    "$(dirname "$LIBRARY")/qvabout.png" "$PLUGINDIR/libquarvel_command_host.so"; do
    grep -qxF "$file" "$WORK/files" || fail "the package lacks $file"
done

mkdir "$WORK/control" "$WORK/root"
dpkg-deb -e "$DEB" "$WORK/control"
dpkg-deb -x "$DEB" "$WORK/root"
for script in postinst prerm; do
    [ -x "$WORK/control/$script" ] || fail "no executable $script"
done
STORE=$WORK/root/etc/xdg/quarvel/commands.conf
run() { # script, arguments...
    local script=$1
    shift
    env -u QUARVEL_REGISTRY DPKG_ROOT="$WORK/root" XDG_CONFIG_DIRS="$WORK/xdg" \
        HOME="$WORK/home" "$WORK/control/$script" "$@" || fail "$script $* failed"
}
(umask 077 && run postinst configure)  # as a root shell with a strict umask may call it
grep -qxF "Library=$WORK/root$LIBRARY" "$STORE" || fail "postinst did not register: $(cat "$STORE")"
grep -qxF "ProgID=Quarvel.QuarvelConverter" "$STORE" || fail "postinst registered no ProgID"
[ "$(stat -c %a "$STORE")" = 644 ] || fail "the system store is not readable by every user"
[ "$(stat -c %a "$(dirname "$STORE")")" = 755 ] || fail "the system store's folder is not open to every user"
run prerm upgrade  # an upgrade keeps the registration
grep -qxF "ProgID=Quarvel.QuarvelConverter" "$STORE" || fail "prerm upgrade unregistered"
run prerm remove
! grep -q "ProgID=" "$STORE" || fail "prerm remove did not unregister: $(cat "$STORE")"
run postinst abort-remove  # a removal that failed leaves the converter registered again
grep -qxF "ProgID=Quarvel.QuarvelConverter" "$STORE" || fail "postinst abort-remove did not register"
[ ! -e "$WORK/xdg" ] || fail "a script wrote the caller's XDG_CONFIG_DIRS"
[ ! -e "$WORK/home/.config" ] || fail "a script wrote the user's own store"
echo "package: passed"
