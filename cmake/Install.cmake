# Installation and the Debian package. Included once every target exists.
#   cmake --install build [--prefix DIR]      programs, libraries, plug-in, menu entries, icons
#   cpack --config build/CPackConfig.cmake    build/tarvane_VERSION_amd64.deb

include(GNUInstallDirs)

set(TARVANE_PROGRAMS TarvaneZoneViewer TarvaneCharacterViewer TarvaneLauncher tarvane-assets
                     tarvane-demo-world tarvane-sample-assets tarvane-testserver)
set(TARVANE_LIBRARIES TarvaneCore TarvaneNetwork TarvaneRender TarvaneGame TarvaneUI)
set(TARVANE_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/tarvane)

# Relative run paths, so that the installed tree works from any prefix and inside a DESTDIR.
file(RELATIVE_PATH TARVANE_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(${TARVANE_PROGRAMS} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${TARVANE_BIN_TO_LIB}")
set_target_properties(${TARVANE_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${TARVANE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${TARVANE_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS TarvanePlaintextAuth LIBRARY DESTINATION ${TARVANE_PLUGIN_DIR})

foreach(app zone-viewer character-viewer launcher)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvane-${app}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/tarvane-${app}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvane developers <tarvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Zone viewer, character viewer and launcher for an online role-playing game's data")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The dependencies are the Debian packages of the shared libraries the programs link,
# found by dpkg-shlibdeps; the project's own libraries ship in the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Loaded at run time, so no linker finds it: the OpenGL driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
