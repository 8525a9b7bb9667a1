#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quarrow need, and only
# those that are missing. Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev cimg-dev libpng-dev libjpeg-dev libtbb-dev python3-numpy
          python3-dev pybind11-dev python3-pybind11 python3-dask python3-distributed "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "scripts/install-deps.sh: these packages are missing and sudo is not installed; as root, run:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
# sudo passes no environment on: the variable goes on its command line.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
