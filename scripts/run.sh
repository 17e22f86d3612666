#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo database on first run and
# starts the program on it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
home="${ORBANA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Orbana}"
mkdir -p "$home"
demo="$home/Demo.mdb"
if [ ! -f "$demo" ]; then
  if [ -x "$build/zendor" ]; then
    "$build/zendor" --demo "$demo"
  else
    : > "$demo"
  fi
fi
export ORBANA_HOME="$home"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Brak ekranu: program działa pod wirtualnym ekranem (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/lumo" "$demo"
fi
exec "$build/lumo" "$demo"
