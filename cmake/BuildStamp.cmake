# What the about panel says of this build: its commit, whether the tree was
# modified, when it was configured (UTC) and on which machine.
find_package (Git QUIET)
set (SORRELWICK_BUILD_COMMIT "")
set (SORRELWICK_BUILD_DIRTY 0)
if (GIT_FOUND)
    execute_process (COMMAND "${GIT_EXECUTABLE}" rev-parse --short=7 HEAD
                     WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE SORRELWICK_BUILD_COMMIT
                     OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process (COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
                     WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE changes
                     OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if (changes)
        set (SORRELWICK_BUILD_DIRTY 1)
    endif()
endif()
string (TIMESTAMP SORRELWICK_BUILD_TIME "%Y%m%d%H%M%S" UTC)
cmake_host_system_information (RESULT SORRELWICK_BUILDER QUERY HOSTNAME)
# A configure of the same commit, state and machine keeps the earlier time, so
# that configuring again does not rebuild the product and all it feeds.
set (stamp_header "${PROJECT_BINARY_DIR}/generated/BuildStamp.h")
if (EXISTS "${stamp_header}")
    file (READ "${stamp_header}" earlier_stamp)
    if (earlier_stamp MATCHES "commit = \"${SORRELWICK_BUILD_COMMIT}\";\n[^\n]*dirty = ${SORRELWICK_BUILD_DIRTY} [^\n]*\n[^\n]*time = ([0-9]+)LL;\n[^\n]*builder = \"([^\"]*)\""
        AND CMAKE_MATCH_2 STREQUAL SORRELWICK_BUILDER)
        set (SORRELWICK_BUILD_TIME "${CMAKE_MATCH_1}")
    endif()
endif()
configure_file ("${CMAKE_CURRENT_LIST_DIR}/BuildStamp.h.in" "${stamp_header}" @ONLY)
