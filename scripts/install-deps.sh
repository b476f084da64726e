#!/usr/bin/env bash
# Installs the Debian packages Hostwerk builds, tests and benchmarks with.
# Only what is missing is installed; running it again changes nothing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libluajit2-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libzip-dev zlib1g-dev libzstd-dev libssl-dev libcurl4-openssl-dev libasio-dev
  nlohmann-json3-dev libstb-dev libprotobuf-dev libprotoc-dev protobuf-compiler
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light busybox zip unzip
  libarchive-tools p7zip-full fastjar python3
  clang libclang-rt-14-dev
  libegl-dev libgles-dev libgl1-mesa-dri libsdl2-dev fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
