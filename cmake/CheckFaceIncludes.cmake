# Fails when a source file under DIR includes the processor's header or an
# audio-engine header: the face's widgets take values and records, and the
# editor reaches the processor only through core/EditorSurface.h.
# With STRICT set, every header of the audio side (dsp/) fails it too.
#   cmake -DDIR=<folder> [-DSTRICT=ON] -P CheckFaceIncludes.cmake
if (NOT DIR)
    message (FATAL_ERROR "CheckFaceIncludes: DIR is not set")
endif()

set (banned "core/AmpProcessor\\.h|dsp/engine/")
if (STRICT)
    set (banned "core/AmpProcessor\\.h|dsp/")
endif()

file (GLOB_RECURSE sources "${DIR}/*.h" "${DIR}/*.cpp")
set (offenders "")

foreach (source IN LISTS sources)
    file (STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${banned})")

    foreach (line IN LISTS lines)
        file (RELATIVE_PATH shown "${DIR}" "${source}")
        string (STRIP "${line}" line)
        list (APPEND offenders "  ${shown}: ${line}")
    endforeach()
endforeach()

if (offenders)
    list (JOIN offenders "\n" report)
    message (FATAL_ERROR "The face includes the processor or the audio engine:\n${report}")
endif()
