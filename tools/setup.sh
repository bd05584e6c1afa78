#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libpng-dev libjpeg62-turbo-dev
          libcli11-dev libimagequant-dev libstb-dev libncurses-dev tmux valgrind
          # The GIMP bridge and its tests: GIMP itself, its headers (GTK2 with
          # them), a display server of their own, a window manager for the
          # windows' title bars, a hand on its keyboard, the GTK theme engine
          # GIMP asks for, and the image tools the tests use.
          gimp libgimp2.0-dev libgtk2.0-dev xvfb xauth openbox xdotool gtk2-engines-pixbuf imagemagick gifsicle)
if [ "${1:-}" = "--bench" ]; then
  packages+=(imagemagick ffmpeg gifsicle netpbm time hyperfine linux-perf python3-matplotlib)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
