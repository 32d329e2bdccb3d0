#!/usr/bin/env bash
# Installs everything the build, the tests, the demo and the test peers need.
# Idempotent: packages already present are left alone, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libxml2-dev zlib1g-dev libmspack-dev
    gcab cabextract libzip-dev zip unzip
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    python3 python3-pyftpdlib vsftpd curl libxml2-utils clang libclang-rt-14-dev
    xvfb xdotool imagemagick x11-utils
    fonts-wine fontconfig
    clang-format
    g++-mingw-w64-x86-64-posix wine64
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
