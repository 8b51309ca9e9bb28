#!/usr/bin/env bash
# Installs what is missing, builds, and then plays the game (`play`) or runs the
# whole test suite (`test`). Works on a fresh Debian 12 machine.
set -euo pipefail
mode=${1:-play}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# fonts-nanum, xvfb, xauth and openssl are not seen by the build (the package check cannot vouch
# for them): the window's font, the virtual display of its tests and a test's certificate.
packages=(build-essential cmake ninja-build pkg-config clang
  libbox2d-dev libenet-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev
  libtweeny-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-nanum xvfb xauth openssl)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
case "$mode" in
  play)
    cmake --preset release >/dev/null
    cmake --build build/release -j "$jobs"
    if [ -x build/release/src/app/kelvane ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
      exec build/release/src/app/kelvane "$@"
    elif [ -x build/release/src/app/kelvane-sim ]; then
      echo "No display found: running a headless match instead."
      exec build/release/src/app/kelvane-sim "$@"
    else
      echo "Built. Programs are in build/release/src/app/."
    fi
    ;;
  test)
    cmake --preset asan >/dev/null
    cmake --build build/asan -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1
    ctest --test-dir build/asan --output-on-failure -j "$jobs" "$@"
    ;;
  *)
    echo "usage: scripts/setup.sh play|test" >&2
    exit 2
    ;;
esac
