find_program (SORRELWICK_CCACHE ccache)

if (SORRELWICK_CCACHE)
    # juce_core expands __DATE__ and __TIME__, which ccache refuses to cache by default;
    # debug builds in other checkouts share the cache only without hashing the folder.
    set (CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${SORRELWICK_CCACHE})
    set (CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
