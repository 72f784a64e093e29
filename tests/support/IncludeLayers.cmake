# cmake -DSOURCE_DIR=DIR -P IncludeLayers.cmake
# Fails when a source of a library includes a header of a library above it, naming each such
# include. The libraries stack as their link lines do:
#   core -> network, render -> game -> export -> ui -> programs
# where network and render both stand on core alone and know nothing of each other. The
# plug-in links nothing of the system and may include only itself. The tools, tests, benchmarks and fuzz targets may include any library,
# and no library may include them.
cmake_minimum_required(VERSION 3.18)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()

set(may_include_core core)
set(may_include_network core network)
set(may_include_render core render)
set(may_include_game core network render game)
set(may_include_export ${may_include_game} export)
set(may_include_ui ${may_include_export} ui)
set(may_include_programs ${may_include_ui} programs)
set(may_include_plugins plugins)
set(layers core network render game export ui programs plugins)

# The layer of a path relative to SOURCE_DIR: one of the layers, "tooling" for the code around
# the libraries, or empty for anything else.
function(layer_of path out)
    if(path MATCHES "^(core|network|render|game|export|ui|programs|plugins)/")
        set(layer ${CMAKE_MATCH_1})
    elseif(path MATCHES "^(tools|tests|bench|fuzz)/")
        set(layer tooling)
    else()
        set(layer "")
    endif()
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(sources "")
foreach(layer IN LISTS layers)
    if(IS_DIRECTORY "${SOURCE_DIR}/${layer}")
        file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
             "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp"
             "${SOURCE_DIR}/${layer}/*.c")
        list(APPEND sources ${found})
    endif()
endforeach()
list(SORT sources)

set(violations 0)
foreach(source IN LISTS sources)
    layer_of("${source}" from)
    get_filename_component(folder "${SOURCE_DIR}/${source}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "\"([^\"]+)\"")
            continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        # Resolved the way the compiler does: beside the including file first, then from the
        # top of the tree; what is found in neither is a header from outside.
        get_filename_component(beside "${included}" ABSOLUTE BASE_DIR "${folder}")
        if(EXISTS "${beside}")
            file(RELATIVE_PATH target "${SOURCE_DIR}" "${beside}")
        elseif(EXISTS "${SOURCE_DIR}/${included}")
            get_filename_component(top "${included}" ABSOLUTE BASE_DIR "${SOURCE_DIR}")
            file(RELATIVE_PATH target "${SOURCE_DIR}" "${top}")
        else()
            continue()
        endif()
        layer_of("${target}" to)
        if(to STREQUAL "")
            continue()
        endif()
        if(NOT to IN_LIST may_include_${from})
            message("${source} includes ${target}: ${from} may not include ${to}")
            math(EXPR violations "${violations} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH sources count)
if(violations GREATER 0)
    message(FATAL_ERROR "${violations} includes go against the layers, in ${count} sources")
endif()
message("${count} sources include only their own layer and those below it")
