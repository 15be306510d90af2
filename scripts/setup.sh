#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev libpugixml-dev libgl1-mesa-dev fonts-dejavu-core poppler-utils
          desktop-file-utils shared-mime-info
          postgresql-15 libpq-dev libssl-dev pkg-config)
[ "${DORVO_WITH_XVFB:-0}" = 1 ] && packages+=(xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f build/build.ninja ]; then
  cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build
