#!/usr/bin/env bash
# Installs every Debian package ORVShaderEditor needs to build, run and test.
# Quiet when everything is present already; fails with a clear message otherwise.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    libtinyxml-dev libb64-dev
    glslang-dev glslang-tools spirv-tools
    clang libclang-rt-14-dev
    libbenchmark-dev
    python3
    xvfb xauth imagemagick xdotool desktop-file-utils poppler-utils fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -qq; then
    echo "setup: apt-get update failed; check the network and the package sources" >&2
    exit 1
fi
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "setup: apt-get could not install: ${missing[*]}" >&2
    exit 1
fi
