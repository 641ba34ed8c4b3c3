/*
 * Turns a keyboard's JSON text into a KeyboardDef, or into an Error with a message. Reading runs
 * first and may throw; the json error is caught here and returned as a described failure, and the
 * checks run on a definition that was read to its end. The quoting used for debug output is here
 * too.
 */
#include "keyboards/definition.hpp"

#include "read.hpp"

#include "rovivev/json/error.hpp"

#include <cstdio>

namespace keyboards {

rovivev::Result<KeyboardDef, Error> KeyboardDef::from_json(std::string_view text) {
    KeyboardDef def;
    try {
        rovivev::json::Reader in(text);
        def = read_definition(in);
        // Refuses text left after the closing brace; whitespace there is fine.
        in.finish();
    } catch (const rovivev::json::Error& e) {
        return rovivev::fail(Error{e.describe(text)});
    }
    if (auto e = check(def))
        return rovivev::fail(std::move(*e));
    return def;
}

std::string Error::debug() const {
    return "Error(" + quoted(message) + ")";
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes would be negative and compare below 0x20; as unsigned
        // they pass through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[12];
                std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

} // namespace keyboards
