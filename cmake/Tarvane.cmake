# Build rules shared by every target of the project.

include(GNUInstallDirs)
# The libraries are the programs' own, with no interface kept stable for others: they are
# installed to a private folder, beside the plug-in, where no other program's linker looks.
set(TARVANE_PRIVATE_LIB_DIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT TARVANE_PRIVATE_LIB_DIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
    string(APPEND TARVANE_PRIVATE_LIB_DIR /${CMAKE_LIBRARY_ARCHITECTURE})
endif()
string(APPEND TARVANE_PRIVATE_LIB_DIR /tarvane)

set(TARVANE_WARNING_FLAGS -Wall -Wextra)
if(TARVANE_WERROR)
    list(APPEND TARVANE_WARNING_FLAGS -Werror)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${TARVANE_WARNING_FLAGS}>")

if(TARVANE_FUZZ)
    # Coverage instrumentation for every library the fuzz targets reach.
    # Undefined behaviour halts, so that libFuzzer keeps the input as a finding.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(TARVANE_SANITIZE)
    # This build only runs the tests: line tables are enough for its reports, and -O1, the
    # level the sanitizers are made for, compiles in little more than half the time.
    foreach(lang C CXX)
        set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    endforeach()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Adds DIR if it has a CMakeLists.txt, otherwise each of its children that has one,
# so that a folder only takes part in the build once it holds real code.
function(tarvane_add_subdirectories dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
        return()
    endif()
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt, in name
# order: how a library's areas join it.
function(tarvane_add_areas)
    file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT areas)
    foreach(area ${areas})
        if(EXISTS ${area}/CMakeLists.txt)
            add_subdirectory(${area})
        endif()
    endforeach()
endfunction()

# Sets VAR to what the tests of this build are named with, so that one CTest run over several
# builds tells them apart: "sanitize." for the sanitizer build, "qt5." for a Qt 5 build.
function(tarvane_test_prefix var)
    set(prefix "")
    if(TARVANE_SANITIZE)
        string(APPEND prefix "sanitize.")
    endif()
    if(TARVANE_QT STREQUAL 5)
        string(APPEND prefix "qt5.")
    endif()
    set(${var} "${prefix}" PARENT_SCOPE)
endfunction()

# tarvane_add_test(NAME SOURCES src... [LIBS lib...] [GUI])
# A GoogleTest executable whose main() creates a Qt application object first.
# GUI tests get a QApplication and need a display (run under xvfb-run).
function(tarvane_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE TarvaneTestMainGui)
    else()
        target_link_libraries(${name} PRIVATE TarvaneTestMain)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    tarvane_test_prefix(prefix)
    gtest_discover_tests(${name}
        TEST_PREFIX "${prefix}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED user-config)
endfunction()

# tarvane_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(tarvane_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Qt::Core)
endfunction()

# tarvane_add_fuzzer(NAME SOURCES src... [LIBS lib...])
# A libFuzzer target; does nothing outside a TARVANE_FUZZ build.
function(tarvane_add_fuzzer name)
    if(NOT TARVANE_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} -fsanitize=fuzzer)
endfunction()
