# Script mode: writes OUT_DIR/SYMBOL.cpp and OUT_DIR/embedded/SYMBOL.h holding the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
math(EXPR size "${hex_length} / 2")
file(MAKE_DIRECTORY "${OUT_DIR}/embedded")
file(WRITE "${OUT_DIR}/embedded/${SYMBOL}.h"
"#pragma once\n#include <cstdint>\n#include <span>\n\nnamespace pennon::embedded {\nextern const std::span<const std::uint8_t> ${SYMBOL};\n}\n")
file(WRITE "${OUT_DIR}/${SYMBOL}.cpp"
"#include \"embedded/${SYMBOL}.h\"\n\nnamespace pennon::embedded {\nnamespace {\nconst std::uint8_t bytes[${size} + 1] = {\n${bytes}0};\n}\nconst std::span<const std::uint8_t> ${SYMBOL}{bytes, ${size}};\n}\n")
