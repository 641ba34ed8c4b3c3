# Writes a header that holds each patch file as a string constant named after
# the file's stem: cmake -DOUT=<header> -DFILES=<a.json;b.json> -P embed_patches.cmake
set(text "#pragma once\n// Made from factory_patches/ by embed_patches.cmake; do not edit.\n")
string(APPEND text "#include <string_view>\nnamespace kelplugin::embedded {\n")
foreach(f ${FILES})
  get_filename_component(stem ${f} NAME_WE)
  file(READ ${f} content)
  string(APPEND text "inline constexpr std::string_view ${stem} = R\"kelvane(${content})kelvane\";\n")
endforeach()
string(APPEND text "} // namespace kelplugin::embedded\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
