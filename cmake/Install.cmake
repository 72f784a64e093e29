# Installation and the Debian package. Included once every target exists.
#   cmake --install build [--prefix DIR]      programs, libraries, plug-in, manual pages,
#                                             menu entries, icons
#   cpack --config build/CPackConfig.cmake    build/tarvane_VERSION_amd64.deb

include(GNUInstallDirs)

set(TARVANE_PROGRAMS TarvaneZoneViewer TarvaneCharacterViewer TarvaneLauncher tarvane-assets
                     tarvane-demo-world tarvane-stress-world tarvane-sample-assets
                     tarvane-testserver)
set(TARVANE_LIBRARIES TarvaneCore TarvaneNetwork TarvaneRender TarvaneGame TarvaneExport
                      TarvaneUI)
# Relative run paths, so that the installed tree works from any prefix and inside a DESTDIR.
file(RELATIVE_PATH TARVANE_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${TARVANE_PRIVATE_LIB_DIR})
set_target_properties(${TARVANE_PROGRAMS} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${TARVANE_BIN_TO_LIB}")
set_target_properties(${TARVANE_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${TARVANE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${TARVANE_LIBRARIES} LIBRARY DESTINATION ${TARVANE_PRIVATE_LIB_DIR})
install(TARGETS TarvanePlaintextAuth LIBRARY DESTINATION ${TARVANE_PRIVATE_LIB_DIR})

# A manual page for each program, made from its --help. The programs run
# without a display for it; a sanitizer build leaves the pages out.
find_program(HELP2MAN help2man)
if(HELP2MAN AND NOT TARVANE_SANITIZE)
    set(pages)
    foreach(program ${TARVANE_PROGRAMS})
        set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}>
                    -DVERSION=${PROJECT_VERSION} -DPAGE=${page} -P ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
            DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
            VERBATIM)
        list(APPEND pages ${page})
    endforeach()
    add_custom_target(tarvane_manual_pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "No manual pages in this build: help2man not found or a sanitizer build")
endif()

foreach(app zone-viewer character-viewer launcher)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/tarvane-${app}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/tarvane-${app}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
# Debian looks for the copyright and the changelog under the package's own name.
set(TARVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarvane)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${TARVANE_DOC_DIR})
# Compressed as Debian keeps it: the same bytes from every build.
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
add_custom_target(tarvane_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${TARVANE_DOC_DIR})

# Everything the install takes from the build, so that a build of only the programs
# (scripts/setup --programs) can be installed too.
add_custom_target(tarvane_installable)
add_dependencies(tarvane_installable ${TARVANE_PROGRAMS} TarvanePlaintextAuth tarvane_changelog)
if(TARGET tarvane_manual_pages)
    add_dependencies(tarvane_installable tarvane_manual_pages)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvane developers <tarvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewers and launcher for an online role-playing game's data")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The dependencies are the Debian packages of the shared libraries the programs link,
# found by dpkg-shlibdeps; the project's own libraries ship in the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Loaded at run time, so no linker finds it: the OpenGL driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
# Its work tree stays in the build too, wherever cpack runs from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
