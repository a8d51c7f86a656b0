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

# Checks on every build that no file of a subsystem's folder includes the
# processor or the audio engine: again whenever a file of the folder changes,
# and only then. STRICT also refuses every header of the audio side (dsp/).
function (sorrelwick_check_editor_includes name)
    cmake_parse_arguments (ARG "STRICT" "" "" ${ARGN})
    file (GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set (stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_include_check.stamp")
    set (strict "")
    if (ARG_STRICT)
        set (strict "-DSTRICT=ON")
    endif()
    add_custom_command (OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DDIR=${CMAKE_CURRENT_SOURCE_DIR}" ${strict} -P "${PROJECT_SOURCE_DIR}/cmake/CheckFaceIncludes.cmake"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/CheckFaceIncludes.cmake"
        COMMENT "Checking the includes of ${name}"
        VERBATIM)
    add_custom_target (${name}_include_check DEPENDS "${stamp}")
    add_dependencies (tamsvik_${name} ${name}_include_check)
endfunction()
