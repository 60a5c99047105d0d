# The hardening Debian builds its own packages with (dpkg-buildflags with
# hardening=+all: stack protector, FORTIFY, format checks, PIE, full RELRO and
# BIND_NOW), for every native build, not only the package's; and two that
# Debian 12's defaults lack: stack-clash protection and control-flow
# protection (on x86-64 indirect branches land on ENDBR64; on 64-bit ARM on
# BTI, and return addresses are signed). tests/hardening/check_elf.py reads
# them back from the program.
# FORTIFY needs optimisation, and would hide calls from the sanitisers'
# interceptors: not in the sanitised or fuzzing builds, nor at -O0.
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  add_compile_options(-mbranch-protection=standard)
else()
  add_compile_options(-fcf-protection)
endif()
if(NOT VL_SANITIZE AND NOT VL_FUZZ)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # In C++ glibc 2.36 fortifies the printf family through a builtin only gcc has, so clang
  # calls none of FORTIFY's functions for this program; the check reads FORTIFY from the
  # command line clang records in each compile unit instead.
  add_compile_options(-grecord-command-line)
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_link_options(-Wl,-z,relro -Wl,-z,now)
