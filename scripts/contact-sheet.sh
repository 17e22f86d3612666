#!/usr/bin/env bash
# Renders every template's printouts of the reference printouts test (the
# demo database and the database of extremes) into one contact sheet: the
# first page of each printout, and its last page when it has more, eight to a
# row, each named "<fixture>/<template> <printout> s. <page>/<pages>".
#
#   bash scripts/contact-sheet.sh [folder]
#
# Builds zendor and test_reportui into build/ (or $LUMO_BUILD_DIR), runs
# TstWydrukiWzorcowe with LUMO_CONTACT_SHEET set and leaves in the folder
# (default: <build>/contact-sheet) contact-sheet.png, every page picture
# beside it (60 dpi, rendered by poppler's pdftoppm from the printout's PDF)
# and the test's output in test.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/contact-sheet}")"
LUMO_BUILD_DIR="$build" bash "$root/scripts/build.sh" zendor test_reportui
rm -rf "$out"
mkdir -p "$out"
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen LUMO_CONTACT_SHEET="$out" ./tests/test_reportui \
  -class TstWydrukiWzorcowe > "$out/test.log" 2>&1) || status=$?
if [ ! -f "$out/contact-sheet.png" ]; then
  echo "No contact sheet was made; see $out/test.log" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "The reference printouts test failed (see $out/test.log); the sheet shows what was printed."
fi
echo "$out/contact-sheet.png"
