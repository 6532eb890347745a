#!/usr/bin/env bash
# Installs what building and testing Duolex needs on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin fonts-liberation
  libzip-dev libexpat1-dev libgsf-1-dev libssl-dev zlib1g-dev libicu-dev libxlsxwriter-dev
  googletest libgtest-dev
  git
  desktop-file-utils groff-base
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
