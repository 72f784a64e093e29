# cmake -DBUILD=DIR -DLINTIAN=FILE -DPACKAGE=FILE.deb -P LintianTest.cmake
file(REMOVE ${PACKAGE})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${PACKAGE})
    message(FATAL_ERROR "cpack failed (${rc}): ${out} ${err}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${PACKAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian (${rc}):\n${out}${err}")
endif()
