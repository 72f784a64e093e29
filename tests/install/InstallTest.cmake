# cmake -DBUILD=DIR -DDEST=DIR -DVERSION=X.Y.Z -DLIBS=RELATIVE-DIR -P InstallTest.cmake
set(prefix /opt/tarvane-test)
set(root ${DEST}${prefix})
file(REMOVE_RECURSE ${DEST})

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()

foreach(file bin/TarvaneZoneViewer bin/TarvaneCharacterViewer bin/TarvaneLauncher
             bin/tarvane-assets ${LIBS}/libTarvaneCore.so ${LIBS}/libTarvaneUI.so
             ${LIBS}/libTarvanePlaintextAuth.so
             share/applications/tarvane-zone-viewer.desktop
             share/applications/tarvane-character-viewer.desktop
             share/applications/tarvane-launcher.desktop
             share/icons/hicolor/scalable/apps/tarvane-zone-viewer.svg
             share/icons/hicolor/scalable/apps/tarvane-character-viewer.svg
             share/icons/hicolor/scalable/apps/tarvane-launcher.svg)
    if(NOT EXISTS ${root}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# No display and no build tree: the libraries come from the installed tree only.
set(run ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen)
execute_process(COMMAND ${run} ${root}/bin/TarvaneZoneViewer --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "TarvaneZoneViewer ${VERSION}\n")
    message(FATAL_ERROR "TarvaneZoneViewer --version: exit ${rc}, '${out}' ${err}")
endif()
execute_process(COMMAND ${run} ${root}/bin/tarvane-assets --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: tarvane-assets")
    message(FATAL_ERROR "tarvane-assets --help: exit ${rc}, '${out}' ${err}")
endif()

file(STRINGS ${root}/share/applications/tarvane-zone-viewer.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=TarvaneZoneViewer")
    message(FATAL_ERROR "the zone viewer's menu entry runs '${exec}'")
endif()
file(REMOVE_RECURSE ${DEST})
