#pragma once

// Checks on a Faust script's text made before it goes to the compiler. They
// read the script as the compiler's scanner does: words, punctuation and
// string literals, with comments skipped, so a word inside a label, a
// declaration or a comment is never taken for a call.

#include <cstddef>
#include <string_view>

namespace faust_host {

// Whether every import, library and component call names a plain file by a
// string: no absolute path, no way up, no home folder, no address, no
// backslash. A script from a download must not read other files through the
// compiler.
bool imports_confined(std::string_view source);

// How many soundfile calls the script makes.
std::size_t soundfile_calls(std::string_view source);

} // namespace faust_host
