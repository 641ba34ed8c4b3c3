#pragma once

// Text helpers of the SDK. The SDK links nothing but the C++ library, so it
// carries its own small UTF-8 handling.

#include <string>
#include <string_view>

namespace kelvane_module {

// `bytes` as UTF-8 with every invalid sequence replaced by U+FFFD (the longest
// start of a valid sequence counts as one invalid sequence).
std::string lossy_utf8(std::string_view bytes);

// `text` up to its first NUL, read as by lossy_utf8; null reads as empty.
std::string from_c_text(const char* text);

// `text` without white space (the Unicode White_Space characters) at either end.
std::string_view trim_white_space(std::string_view text);

// `text` with every NUL byte removed.
std::string without_nuls(std::string text);

} // namespace kelvane_module
