#!/usr/bin/env bash
# Builds both packages into build/packages/: the Debian package of the native program
# (vintalume_VERSION_amd64.deb, built in build/package with Debian's hardening flags) and
# the Windows program's zip (vintalume-VERSION-win32.zip, from build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/packages
mkdir -p "$out"

# The compiler and linker flags Debian builds its own packages with; CMake takes them from
# the environment when a build folder is configured afresh.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
cmake --preset native -B build/package --fresh -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build/package -j8 --target vintalume vl_install_files
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
(cd build/package && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out")

cmake --preset windows >/dev/null
cmake --build --preset windows -j8 --target vintalume
(cd build/windows && cpack -G ZIP -D CPACK_OUTPUT_FILE_PREFIX="$out")

ls -l "$out"
