# cmake -DDPKG_DEB=FILE -DPACKAGE=FILE.deb -DWORK=DIR -P DemoWorldHintTest.cmake
# The zone viewer tells a user without game files to run a command. Taken from the hint in
# the packaged library and run as written, with only the package's files on the PATH, it
# must write an asset directory that the packaged checker accepts.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root ${WORK}/home)
execute_process(COMMAND ${DPKG_DEB} -x ${PACKAGE} ${WORK}/root
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${PACKAGE} (${rc}): ${err}")
endif()
file(GLOB libraries ${WORK}/root/usr/lib/*/tarvane/libTarvaneUI.so*)
set(command)
foreach(library ${libraries})
    if(NOT IS_SYMLINK ${library})
        file(STRINGS ${library} lines REGEX "Run tarvane-demo-world ")
        foreach(line ${lines})
            if(line MATCHES "Run (tarvane-demo-world [^ ]+)")
                set(command ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "no \"Run tarvane-demo-world\" hint in ${libraries}")
endif()
message(STATUS "hint: ${command}")

set(run ${CMAKE_COMMAND} -E env HOME=${WORK}/home PATH=${WORK}/root/usr/bin:/usr/bin:/bin)
execute_process(COMMAND ${run} sh -c "${command}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${command}' (${rc}): ${out}${err}")
endif()
# The folder the hint names: the argument with the home directory in place of "~".
string(REGEX REPLACE "^[^ ]+ ~" "${WORK}/home" folder "${command}")
foreach(file global_chr.s3d qeynos.s3d hole.s3d)
    if(NOT EXISTS ${folder}/${file})
        message(FATAL_ERROR "'${command}' wrote no ${file} into ${folder}")
    endif()
endforeach()
# Loading the zones needs a GL context, so a display.
if(DEFINED ENV{DISPLAY} OR DEFINED ENV{WAYLAND_DISPLAY})
    execute_process(COMMAND ${run} tarvane-assets check ${folder} --strict
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "tarvane-assets check ${folder} (${rc}): ${out}${err}")
    endif()
endif()
