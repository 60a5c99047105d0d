# What `cmake --install` puts in place. The native program installs the way a Linux
# desktop expects (bin/, the desktop entry, the icon theme's sizes, AppStream
# metainfo, a man page, and the copyright and changelog under doc/); the Windows
# program installs as a folder of its own, the .exe and a short readme.
include(GNUInstallDirs)

set(VL_APP_ID org.vintalume.Vintalume)
set(VL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS vintalume RUNTIME DESTINATION .)
  configure_file(${VL_PACKAGING_DIR}/README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  return()
endif()

install(TARGETS vintalume RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VL_PACKAGING_DIR}/${VL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${VL_PACKAGING_DIR}/${VL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${VL_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon theme's sizes, each drawn for its size by the asset generator.
foreach(size ${VL_THEME_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME ${VL_APP_ID}.png)
endforeach()

# Debian keeps a changelog and man pages compressed, and without a time stamp in the gzip header.
set(VL_GZIPPED)
foreach(name changelog vintalume.1)
  set(plain ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${VL_PACKAGING_DIR}/${name} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${VL_PACKAGING_DIR}/${name}
    VERBATIM)
  list(APPEND VL_GZIPPED ${plain}.gz)
endforeach()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/vintalume.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_target(vl_install_files ALL DEPENDS ${VL_GZIPPED})
