#!/usr/bin/env bash
# The packages: builds them (scripts/package.sh), then checks each Debian package (lintian,
# its files, the validators, the icons); installs the amd64 one with apt, starts the installed
# program from its desktop entry in Xvfb to an exact first picture, removes it and looks for
# leftovers; runs the arm64 one's program, unpacked, under qemu-user to an exact first picture;
# checks `cmake --install` with a prefix and DESTDIR, and the Windows zip's contents.
# Closes with 'N passed, N failed'; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(vintalume VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p build
if [ -z "$version" ] || ! scripts/package.sh >build/package.log 2>&1; then
  cat build/package.log 2>/dev/null
  echo "the packages do not build"
  echo "0 passed, 1 failed"
  exit 1
fi
tail -n 6 build/package.log
rm -f build/package.log

exec /usr/bin/python3 -m tests.e2e.package.run \
  "build/packages/vintalume_${version}_amd64.deb" "build/packages/vintalume-${version}-win32.zip" \
  build/package build/windows/vintalume.exe res build/package/package-test \
  "build/packages/vintalume_${version}_arm64.deb" build/package-arm64
