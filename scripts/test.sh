#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ends with CTest's summary).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${LUMO_JOBS:-$(nproc)}"
