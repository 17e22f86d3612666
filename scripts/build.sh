#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (or $LUMO_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Re-read the source folders, and make Qt's moc scan again: a file added
# since the last build is otherwise missed by an incremental build.
cmake -S "$root" -B "$build" > /dev/null
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$(nproc)"
