#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zentra need, if any are missing.
# Uses sudo when not run as root.
#   scripts/deps.sh        the game and its tests
#   scripts/deps.sh fuzz   also clang and its libFuzzer runtime, for scripts/fuzz
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libbullet-dev librecast-dev libglm-dev libsqlite3-dev
  nlohmann-json3-dev libstb-dev libfmt-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-dev libgles-dev
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=0

install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "zentra: installing missing packages: ${missing[*]}"
  if [ $updated -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

if [ "${1:-}" = "fuzz" ]; then
  # The fuzzing runtime comes with the compiler's own version (libclang-rt-14-dev for clang 14); clang
  # prints the bare file name back when it has no such library.
  if ! clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a" | grep -q /; then
    install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  fi
fi
