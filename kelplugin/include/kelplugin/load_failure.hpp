#pragma once

// What the user reads when a patch file doesn't load: a sentence about the
// file, never the readers' own terms. It follows "Couldn't load: " in the
// editor's status and stands alone in a warning or on the render tool's
// command line.

#include "rovivev/patch/patch.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace kelplugin {

// The readers' refusal, said of the file called `file`.
std::string load_failure(const rovivev::patch::LoadError& error, std::string_view file);

// A JSON patch whose bytes stop being UTF-8 text at byte `index` (from 0).
std::string not_text_failure(std::size_t index, std::string_view file);

// A file that doesn't open or doesn't read (a folder, a missing file, one
// the user may not read), with the system's words for why.
std::string read_failure(std::string_view why, std::string_view file);

} // namespace kelplugin
