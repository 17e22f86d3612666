#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the program.
set -euo pipefail
pkgs="cmake g++ ninja-build pkg-config ccache qt6-base-dev qt6-translations-l10n
      libsqlcipher-dev sqlcipher libxlsxwriter-dev fonts-dejavu-core fonts-liberation
      xvfb xauth poppler-utils adwaita-icon-theme clang-format
      cups cups-client libcups2-dev libx11-dev printer-driver-cups-pdf python3-openpyxl pandoc xdg-utils"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Instaluję:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
