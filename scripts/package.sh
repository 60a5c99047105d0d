#!/usr/bin/env bash
# Builds the packages into build/packages/: the Debian packages of the native program,
# vintalume_VERSION_amd64.deb (built in build/package) and vintalume_VERSION_arm64.deb
# (cross-built in build/package-arm64), each with Debian's hardening flags for its
# architecture, and the Windows program's zip (vintalume-VERSION-win32.zip, from
# build/windows); prints the SHA-256 of each and writes them to build/packages/SHA256SUMS.
# The same commit gives the same bytes: every time in them is SOURCE_DATE_EPOCH, which, when
# not given, the build takes from the last commit (cmake/reproducible.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/packages
mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.zip "$out"/*.sha256 "$out"/SHA256SUMS

# One Debian package: the preset's build in the folder given, for the Debian architecture
# given. The compiler and linker flags are those Debian builds its own packages with for that
# architecture; CMake takes them from the environment when a build folder is configured
# afresh. DEB_HOST_ARCH also tells dpkg-shlibdeps (run by CPack) whose libraries to look up.
debian_package() {
  local preset=$1 dir=$2 arch=$3
  (
    export DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all
    eval "$(dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
    cmake --preset "$preset" -B "$dir" --fresh -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
    cmake --build "$dir" --target vintalume vl_install_files
    unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
    # The time the configuration settled on, for the package's members.
    SOURCE_DATE_EPOCH=$(sed -n 's/^VL_SOURCE_DATE_EPOCH:INTERNAL=//p' "$dir/CMakeCache.txt")
    export SOURCE_DATE_EPOCH
    cd "$dir" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out"
  )
}
debian_package native build/package amd64
debian_package native-arm64 build/package-arm64 arm64
# The same time for the zip's members.
SOURCE_DATE_EPOCH=$(sed -n 's/^VL_SOURCE_DATE_EPOCH:INTERNAL=//p' build/package/CMakeCache.txt)
export SOURCE_DATE_EPOCH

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
