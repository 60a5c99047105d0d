#!/usr/bin/env bash
# Installs, from Debian's packages, what this machine lacks for one purpose:
#   run    build and run the native program (scripts/run.sh)
#   web    build and serve the web page (scripts/web.sh)
#   test   every build and every test (scripts/test.sh): the other two sets and the test tools
# Before apt runs it says in one line what it installs and why. As root it installs; otherwise
# it uses sudo if there is one. `install-deps.sh --list SET` prints a set, one package a line.
set -euo pipefail

usage() {
  echo "usage: scripts/install-deps.sh run|web|test" >&2
  echo "       scripts/install-deps.sh --list run|web|test" >&2
  exit 2
}

# The native program alone: the compiler and build tools, SDL2, and the X extensions' headers
# the server-side enlarging is compiled against (the program loads those libraries itself).
run_packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libxext-dev libxrender-dev)

# The web page: emscripten (which brings node), the compressors of the page's files, and the
# Python that serves it.
web_packages=(cmake ninja-build emscripten nodejs brotli python3)

# What the tests need beyond the two sets above.
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev
  clang clang-format libclang-rt-14-dev
  imagemagick xvfb xdotool x11-utils x11-xserver-utils openbox
  sway grim
  python3-numpy python3-pil python3-scipy python3-pytest python3-pefile python3-xlib pulseaudio pulseaudio-utils
  pipewire-pulse wireplumber pipewire-bin dbus-daemon strace
  mingw-w64 g++-mingw-w64-i686 binutils-mingw-w64-i686 icoutils
  wine wine32:i386
  chromium firefox-esr webkit2gtk-driver webp
  dpkg-dev lintian desktop-file-utils appstream file
  faketime diffoscope-minimal
  crossbuild-essential-arm64 qemu-user libc6:arm64 libstdc++6:arm64 libsdl2-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
)

set_of() {
  case $1 in
    run) printf '%s\n' "${run_packages[@]}" ;;
    web) printf '%s\n' "${web_packages[@]}" ;;
    test)
      printf '%s\n' "${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}"
      # Some builds of nodejs bring their own npm; Debian's package is needed only where it did not.
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    *) usage ;;
  esac | awk '!seen[$0]++'
}

purpose_of() {
  case $1 in
    run) echo "for building and running the native program" ;;
    web) echo "for building and serving the web page" ;;
    test) echo "for every build and every test" ;;
    *) usage ;;
  esac
}

if [ "${1:-}" = --list ]; then
  [ $# -eq 2 ] || usage
  set_of "$2"
  exit 0
fi
[ $# -eq 1 ] || usage
set_name=$1
purpose=$(purpose_of "$set_name")
mapfile -t packages < <(set_of "$set_name")

# The architectures of the missing packages named NAME:ARCH (Wine's i386, the cross build's
# arm64), added to dpkg before apt runs.
foreign=()
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
    [[ $p == *:* ]] && foreign+=("${p#*:}")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: nothing is missing $purpose"
  exit 0
fi

echo "install-deps: $purpose, installing ${#missing[@]} packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: run this as root, or install the packages above" >&2
  exit 1
fi

for arch in $(printf '%s\n' "${foreign[@]}" | sort -u); do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
