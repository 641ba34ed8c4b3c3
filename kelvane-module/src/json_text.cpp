/*
 * Appends JSON strings and floats to a string the caller owns, so a whole document grows in one
 * buffer.
 */
#include "json_text.hpp"

#include <charconv>
#include <cmath>

namespace kelvane_module::json_text {

void append_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control characters, so the tests use the unsigned value.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
}

void append_number(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    // Fixed notation of the largest and the smallest floats needs under 60 characters.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, r.ptr);
}

} // namespace kelvane_module::json_text
