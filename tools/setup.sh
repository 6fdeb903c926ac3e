#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev libgl-dev
  libcurl4-openssl-dev libssl-dev libjpeg-dev zlib1g-dev libminizip-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-pyftpdlib python3-aiosmtpd openssl
  mariadb-server mariadb-client libmariadb-dev libsqlite3-dev sqlite3 poppler-utils
  qt6-webengine-dev
  xvfb xauth imagemagick
  poppler-utils libxml2-utils
  dbus-daemon
  strace
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
