#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing reindexar need.
# Safe to run again: when every package is present it does nothing.
set -euo pipefail

packages=(
  # fonts-liberation2: the face the windows are drawn in; qt6-translations-l10n: Qt's own
  # dialog texts in Portuguese; xvfb and libxcb1-dev: the tests that read what the window
  # system is given.
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-dejavu-core fonts-liberation2
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  pxlib-dev
  xvfb xauth libxcb1-dev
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
