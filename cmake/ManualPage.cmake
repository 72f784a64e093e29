# cmake -DHELP2MAN=FILE -DPROGRAM=FILE -DVERSION=X.Y.Z -DPAGE=FILE.1.gz -P ManualPage.cmake
# Writes PROGRAM's manual page from its --help, compressed as Debian keeps it.
get_filename_component(name ${PROGRAM} NAME)
get_filename_component(dir ${PAGE} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(page ${dir}/${name}.1)
set(run ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen)

# The page's one-line summary: the first sentence of the help's own, the line after the usage.
execute_process(COMMAND ${run} ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
string(REGEX MATCH "\n([^\n]+)" summary "${help}")
set(summary "${CMAKE_MATCH_1}")
if(NOT rc EQUAL 0 OR NOT summary)
    message(FATAL_ERROR "${name} --help: exit ${rc}, no summary line")
endif()
foreach(end ". " ": ")
    string(FIND "${summary}" "${end}" at)
    if(at GREATER 0)
        string(SUBSTRING "${summary}" 0 ${at} summary)
    endif()
endforeach()
string(REGEX REPLACE "\\.$" "" summary "${summary}")
string(SUBSTRING "${summary}" 0 1 first)
string(SUBSTRING "${summary}" 1 -1 rest)
string(TOLOWER "${first}" first)

execute_process(
    COMMAND ${run} ${HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${first}${rest}"
            "--version-string=${name} ${VERSION}" --output=${page} ${PROGRAM}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no manual page for ${name}: ${err}")
endif()
execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compress ${page}")
endif()
