#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine lacks.
# As root it installs; otherwise it names what is missing and uses sudo if there is one.
set -euo pipefail

need_i386=0
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev libsdl2-dev libxext-dev libxrender-dev
  clang clang-format libclang-rt-14-dev
  imagemagick xvfb xdotool x11-utils x11-xserver-utils openbox
  sway grim
  python3-numpy python3-pil python3-pytest python3-pefile pulseaudio pulseaudio-utils
  mingw-w64 g++-mingw-w64-i686 binutils-mingw-w64-i686 icoutils
  wine wine32:i386
  emscripten chromium nodejs brotli webp
  dpkg-dev lintian desktop-file-utils appstream file
  faketime diffoscope-minimal
)
# Some builds of nodejs bring their own npm; Debian's package is needed only where it did not.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  [[ $p == *:i386 ]] && need_i386=1
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: missing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: run this as root, or install the packages above" >&2
  exit 1
fi

if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
