#!/usr/bin/env bash
# Starts QGIS Desktop in a QGIS profile folder of its own that loads the command host from
# PLUGIN_FOLDER (the user's own QGIS profile is never touched).
#   start-qgis.sh PROFILES PLUGIN_FOLDER PLUGIN_BASENAME PROJECT
set -euo pipefail
PROFILES=$1 PLUGIN_FOLDER=$2 PLUGIN=$3 PROJECT=$4

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "start-qgis: no display (DISPLAY and WAYLAND_DISPLAY are empty); try: xvfb-run -a ./dev run" >&2
    exit 1
fi

SETTINGS="$PROFILES/profiles/default/QGIS"
mkdir -p "$SETTINGS"
# Our settings replace whatever an earlier run left; QGIS keeps the rest.
INI="$SETTINGS/QGIS3.ini"
touch "$INI"
python3 - "$INI" "$PLUGIN_FOLDER" "$PLUGIN" <<'PY'
import configparser, sys
ini, folder, plugin = sys.argv[1:]
config = configparser.RawConfigParser(strict=False, interpolation=None)
config.optionxform = str
config.read(ini)
for section, key, value in (("plugins", "searchPathsForPlugins", folder),
                            ("Plugins", plugin, "true"),
                            ("qgis", "checkVersion", "false")):
    if not config.has_section(section):
        config.add_section(section)
    config.set(section, key, value)
with open(ini, "w") as out:
    config.write(out, space_around_delimiters=False)
PY

exec qgis --nologo --noversioncheck --profiles-path "$PROFILES" --profile default "$PROJECT"
