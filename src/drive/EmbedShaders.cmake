# Generates the shader source table of the drive library: run as
#   cmake -DSHADER_DIR=... -DOUTPUT=... -P EmbedShaders.cmake
# The entries are the files listed, in order, by shaders.list in SHADER_DIR.

file (STRINGS "${SHADER_DIR}/shaders.list" paths)
set (source "// Generated from ${SHADER_DIR} by EmbedShaders.cmake: do not edit.\n#include \"drive/ShaderSourceTable.h\"\n\nnamespace tamsvik::lanternfell::embedded\n{\n")
set (rows "")
set (index 0)

foreach (path IN LISTS paths)
    file (READ "${SHADER_DIR}/${path}" hex HEX)
    string (LENGTH "${hex}" length)
    math (EXPR size "${length} / 2")
    string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    get_filename_component (name "${path}" NAME)
    string (APPEND source "static const char text${index}[] = { ${bytes}0 };\n")
    string (APPEND rows "    { \"${path}\", \"file${index}\", \"${name}\", text${index}, ${size} },\n")
    math (EXPR index "${index} + 1")
endforeach()

string (APPEND source "\nextern const ShaderSourceTable::Entry shaderEntries[] = {\n${rows}};\nextern const int shaderEntryCount = ${index};\n")
string (APPEND source "} // namespace tamsvik::lanternfell::embedded\n")
file (WRITE "${OUTPUT}.tmp" "${source}")
file (COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file (REMOVE "${OUTPUT}.tmp")
