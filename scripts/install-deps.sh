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
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
