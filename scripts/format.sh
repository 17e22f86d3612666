#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format, or with
# --check says which files differ from it (exit 1) and changes nothing.
#   bash scripts/format.sh            format every source file
#   bash scripts/format.sh --check    check every source file
#   bash scripts/format.sh --check REV   check the files changed since REV
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || bash scripts/setup.sh
mode="${1:-}"
if [ "$mode" = "--check" ] && [ -n "${2:-}" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$2" -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
else
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
fi
[ "${#files[@]}" -gt 0 ] || exit 0
if [ "$mode" = "--check" ]; then
  bad=()
  for f in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ "${#bad[@]}" -gt 0 ]; then
    echo "Pliki niezgodne z formatem (.clang-format); popraw je: bash scripts/format.sh"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "Format: ${#files[@]} plików zgodnych z .clang-format."
else
  clang-format --style=file -i "${files[@]}"
fi
