# CPack: the native build makes vintalume_VERSION_amd64.deb, the Windows build
# vintalume-VERSION-win32.zip, into the build folder
# (scripts/package.sh makes both, into build/packages/).
set(CPACK_PACKAGE_NAME vintalume)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vintalume developers")
set(CPACK_PACKAGE_CONTACT "The Vintalume developers <developers@vintalume.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vintalume.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dog running on the spot before a sliding fence")

set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vintalume-${PROJECT_VERSION}-win32)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack puts the summary in front as the synopsis and indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vintalume opens one small window in which a dog runs on the spot in front of
a sliding fence, ten steps a second, over a looping sound. The pictures, the
sound and the icon are all inside the program.")
include(CPack)
