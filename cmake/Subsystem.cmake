# One static library per subsystem, built from the sources in its own folder.
# EXCLUDE names subfolders that build a library of their own.
function (sorrelwick_add_subsystem name)
    cmake_parse_arguments (ARG "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
    file (GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach (folder IN LISTS ARG_EXCLUDE)
        list (FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    endforeach()
    add_library (tamsvik_${name} STATIC ${sources})
    add_library (tamsvik::${name} ALIAS tamsvik_${name})
    target_include_directories (tamsvik_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries (tamsvik_${name} PUBLIC ${ARG_PUBLIC} PRIVATE tamsvik::warnings ${ARG_PRIVATE})
    if (NOT sources MATCHES "\\.cpp")
        # A folder with headers only still gives a library to link.
        target_sources (tamsvik_${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
    endif()
endfunction()
