# Runs at install time (cmake --install): puts the plug-ins where Linux hosts look
# for them and the factory content into the folder the product reads it from. As
# root the system folders; for anyone else the user's own, the factory content
# into the user-level folder below the user's data folder. DESTDIR, when set,
# prefixes every folder.
#
# The run script calls it with -Dinstall_part=factory-when-missing: then only the
# factory content, into the user-level folder, and only when neither factory
# folder holds it.
#
# Set by the build: vst3_bundle, clap_file, factory_source (the built factory
# folder), system_factory_folder, factory_below_data (the factory folder's path
# below a data folder).

# The user's data folder: XDG_DATA_HOME when it names an absolute path (an empty
# or relative one is not valid and is ignored), else ~/.local/share.
function (sorrelwick_user_data_folder out)
    if ("$ENV{XDG_DATA_HOME}" MATCHES "^/")
        set (${out} "$ENV{XDG_DATA_HOME}" PARENT_SCOPE)
    else()
        set (${out} "$ENV{HOME}/.local/share" PARENT_SCOPE)
    endif()
endfunction()

# Whether a folder holds every file that the factory set list names.
function (sorrelwick_holds_factory_content folder out)
    set (${out} FALSE PARENT_SCOPE)
    file (GLOB set_lists "${folder}/sets/*.txt")

    if (NOT set_lists)
        return()
    endif()

    foreach (set_list IN LISTS set_lists)
        file (STRINGS "${set_list}" entries)

        foreach (entry IN LISTS entries)
            string (STRIP "${entry}" entry)

            if (entry STREQUAL "" OR entry MATCHES "^#")
                continue()
            endif()

            if (NOT EXISTS "${folder}/${entry}")
                return()
            endif()
        endforeach()
    endforeach()

    set (${out} TRUE PARENT_SCOPE)
endfunction()

sorrelwick_user_data_folder (user_data_folder)
set (user_factory_folder "${user_data_folder}/${factory_below_data}")
file (GLOB factory_items "${factory_source}/*")

if (install_part STREQUAL "factory-when-missing")
    if (NOT factory_items OR IS_DIRECTORY "${system_factory_folder}")
        return()
    endif()

    sorrelwick_holds_factory_content ("${user_factory_folder}" present)

    if (NOT present)
        file (COPY ${factory_items} DESTINATION "${user_factory_folder}")
        message ("Installed the factory content into ${user_factory_folder}")
    endif()

    return()
endif()

execute_process (COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE)

if (user_id STREQUAL "0")
    set (vst3_folder "/usr/lib/vst3")
    set (clap_folder "/usr/lib/clap")
    set (factory_folder "${system_factory_folder}")
else()
    set (vst3_folder "$ENV{HOME}/.vst3")
    set (clap_folder "$ENV{HOME}/.clap")
    set (factory_folder "${user_factory_folder}")
endif()

file (INSTALL "${vst3_bundle}" DESTINATION "${vst3_folder}" USE_SOURCE_PERMISSIONS)
file (INSTALL "${clap_file}" DESTINATION "${clap_folder}" USE_SOURCE_PERMISSIONS)

if (factory_items)
    file (INSTALL ${factory_items} DESTINATION "${factory_folder}")
endif()
