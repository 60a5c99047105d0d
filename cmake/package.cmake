# CPack: the native build makes vintalume_VERSION_ARCH.deb into the build folder (amd64, or
# arm64 from the native-arm64 cross build).
# scripts/package.sh makes it and the Windows program's zip (which it zips itself, as
# CPack's zip records the builder's owner and local time), into build/packages/.
if(WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME vintalume)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vintalume developers")
set(CPACK_PACKAGE_CONTACT "The Vintalume developers <developers@vintalume.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vintalume.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dog running on the spot before a sliding fence")

# CPack dates every member of the package SOURCE_DATE_EPOCH, owned by root, in sorted order;
# this gives it the build's time when the environment does not.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackSourceDate.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @VL_SOURCE_DATE_EPOCH@)
endif()
]] @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The architecture the program is built for, not the build machine's, which CPack would take.
# dpkg-shlibdeps looks up the libraries of the architecture DEB_HOST_ARCH names
# (scripts/package.sh sets it).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
else()
  message(FATAL_ERROR "no Debian architecture known for the processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()
# CPack puts the summary in front as the synopsis and indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vintalume opens one small window in which a dog runs on the spot in front of
a sliding fence, ten steps a second, over a looping sound. The pictures, the
sound and the icon are all inside the program.")
include(CPack)
