# Writes a source file that holds a binary file as a byte array:
# cmake -DIN=<file> -DOUT=<source.cpp> -DNAME=<C++ name in kelvane_ui::embedded> -P embed_binary.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(SIZE ${IN} size)
set(text "// Made from ${IN} by embed_binary.cmake; do not edit.\n#include <cstddef>\n")
string(APPEND text "namespace kelvane_ui::embedded {\nextern const unsigned char ${NAME}[];\n")
string(APPEND text "extern const std::size_t ${NAME}_size;\n")
string(APPEND text "alignas(8) const unsigned char ${NAME}[] = {${bytes}};\n")
string(APPEND text "const std::size_t ${NAME}_size = ${size};\n} // namespace kelvane_ui::embedded\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
