# Turns a text file into a C++ source holding it as a string, so the
# program never reads its built-in scenes from disk at run time.
# Inputs: INPUT (text file), OUTPUT (source to write).
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_len)
math(EXPR byte_count "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from data/default.scenes at build time; do not edit.\n"
"#include \"script/default_scenes.h\"\n\n"
"namespace {\n"
"const char kText[] = {\n    ${bytes}'\\0'};\n"
"}\n\n"
"std::string_view default_scenes_text() { return std::string_view(kText, ${byte_count}); }\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
