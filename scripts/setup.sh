#!/usr/bin/env bash
# Installs what building and running Brinefall needs, when it is missing. Safe to run again:
# with everything present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libglm-dev libbullet-dev libtinygltf-dev nlohmann-json3-dev libstb-dev
  libfreetype-dev libharfbuzz-dev libfribidi-dev libunibreak-dev libvorbis-dev libpng-dev libjpeg62-turbo-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb
  python3-fonttools python3-brotli fonts-noto-cjk zlib1g-dev
)
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm font packages the font step copies (tools/fonts/node_modules, ignored by git).
fonts_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/fonts"
if [ ! -f "$fonts_dir/node_modules/.package-lock.json" ] ||
   [ "$fonts_dir/package-lock.json" -nt "$fonts_dir/node_modules/.package-lock.json" ]; then
  echo "setup: installing the npm font packages"
  (cd "$fonts_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
