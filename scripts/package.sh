#!/usr/bin/env bash
# Builds both packages into build/packages/: the Debian package of the native program
# (vintalume_VERSION_amd64.deb, built in build/package with Debian's hardening flags) and
# the Windows program's zip (vintalume-VERSION-win32.zip, from build/windows); prints the
# SHA-256 of each and writes them to build/packages/SHA256SUMS.
# The same commit gives the same bytes: every time in them is SOURCE_DATE_EPOCH, which, when
# not given, the build takes from the last commit (cmake/reproducible.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/packages
mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.zip "$out"/*.sha256 "$out"/SHA256SUMS

# The compiler and linker flags Debian builds its own packages with; CMake takes them from
# the environment when a build folder is configured afresh.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
cmake --preset native -B build/package --fresh -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build/package --target vintalume vl_install_files
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
# The time the configuration settled on, for the packages' members.
SOURCE_DATE_EPOCH=$(sed -n 's/^VL_SOURCE_DATE_EPOCH:INTERNAL=//p' build/package/CMakeCache.txt)
export SOURCE_DATE_EPOCH
(cd build/package && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out")

cmake --preset windows >/dev/null
cmake --build --preset windows --target vintalume
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install build/windows --prefix "$stage/vintalume-$version-win32" >/dev/null
/usr/bin/python3 scripts/reproducible-zip.py "$out/vintalume-$version-win32.zip" "$stage/vintalume-$version-win32"

cd "$out"
ls -l -- *.deb *.zip
sha256sum -- *.deb *.zip | tee SHA256SUMS
