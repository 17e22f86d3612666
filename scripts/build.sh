#!/usr/bin/env bash
# Configures (once) and builds into build/ (or $LUMO_BUILD_DIR): the targets
# named as arguments, or everything (tests and benchmarks too) without any.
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
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "${LUMO_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$build" -j "${LUMO_JOBS:-$(nproc)}"
fi
