# JUCE's modules compile once, into one static library that every target shares.
function (sorrelwick_add_juce_library name)
    cmake_parse_arguments (ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library (${name} STATIC)
    target_link_libraries (${name} PRIVATE ${ARG_MODULES} juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    set (definitions
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_JACK=1
        JUCE_ALSA=1
        ${ARG_DEFINITIONS})
    target_compile_definitions (${name} PUBLIC ${definitions})
    foreach (module IN LISTS ARG_MODULES)
        target_include_directories (${name} SYSTEM PUBLIC $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${name} PUBLIC $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_link_libraries (${name} PUBLIC Threads::Threads PkgConfig::CURL ${CMAKE_DL_LIBS})
    target_compile_options (${name} PRIVATE -w)
    if (SORRELWICK_SANITIZE STREQUAL "address")
        # JUCE's own code has undefined-behaviour findings that are not ours to
        # fix (shifts of negative values in its zip reader); address checks stay on.
        target_compile_options (${name} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

set (SORRELWICK_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp)

sorrelwick_add_juce_library (tamsvik_juce MODULES ${SORRELWICK_JUCE_MODULES})
# JACK lists the program under this name; JUCE's own default is a placeholder.
target_compile_definitions (tamsvik_juce PRIVATE "JUCE_JACK_CLIENT_NAME=\"Sorrelwick Amp\"")
add_library (tamsvik::juce ALIAS tamsvik_juce)
