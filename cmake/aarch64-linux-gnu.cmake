# Cross-compiles the native program for 64-bit ARM with Debian's aarch64-linux-gnu compilers,
# against the arm64 libraries multiarch installs (/usr/lib/aarch64-linux-gnu). Whatever the
# build runs of its own (the resource embedder) and ctest's tests run under qemu-user, named
# here rather than left to binfmt_misc, which containers and CI machines often lack.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VL_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VL_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE /usr/bin/${VL_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for arm64")
# Run from the machine's own root: the arm64 loader and runtimes multiarch installs
# (/lib/ld-linux-aarch64.so.1, /lib/aarch64-linux-gnu) are those an arm64 Debian runs with.
# Not -L /usr/aarch64-linux-gnu: the cross compiler's C library there can be an older
# release than multiarch's, and its loader with the newer libc.so.6 hangs.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64)

set(CMAKE_FIND_ROOT_PATH /usr/${VL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
