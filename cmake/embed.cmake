# Writes the bytes of INPUT as a C++ array host::kResourceData (the player's compiled resources) to OUTPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}: the compiled resources, as the Windows player carries them.\n"
  "#include <stddef.h>\n\n"
  "namespace host {\n"
  "extern const unsigned char kResourceData[] = {\n  ${bytes}\n};\n"
  "extern const size_t kResourceSize = ${size};\n"
  "}  // namespace host\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
