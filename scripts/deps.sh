#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, when any is missing.
# Idempotent and quiet when there is nothing to do.
set -euo pipefail

packages=(cmake ninja-build g++ ccache pkg-config libsqlite3-dev nlohmann-json3-dev libfmt-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev fonts-dejavu-core xvfb xauth
          poppler-utils)  # pdftotext: the printing tests read the pages Qt printed

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}); run as root to install them." >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
