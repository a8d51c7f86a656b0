# Runs at install time: puts the plug-ins where Linux hosts look for them and
# the factory content into the product's factory folder. As root the system
# folders, else the user's own. DESTDIR, when set, prefixes every folder.
execute_process (COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE)

if (user_id STREQUAL "0")
    set (vst3_folder "/usr/lib/vst3")
    set (clap_folder "/usr/lib/clap")
else()
    set (vst3_folder "$ENV{HOME}/.vst3")
    set (clap_folder "$ENV{HOME}/.clap")
endif()

file (INSTALL "${vst3_bundle}" DESTINATION "${vst3_folder}" USE_SOURCE_PERMISSIONS)
file (INSTALL "${clap_file}" DESTINATION "${clap_folder}" USE_SOURCE_PERMISSIONS)

if (IS_DIRECTORY "${factory_source}")
    file (GLOB factory_items "${factory_source}/*")

    if (factory_items AND (user_id STREQUAL "0" OR NOT "$ENV{DESTDIR}" STREQUAL ""))
        file (INSTALL ${factory_items} DESTINATION "${factory_folder}")
    elseif (factory_items)
        message (WARNING "The factory content goes to ${factory_folder}, which needs root: run the install as root")
    endif()
endif()
