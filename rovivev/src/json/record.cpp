/*
 * Reads a name as its index in a list, written either as a string or as an object with that single
 * key and a null value: with names a and b, both "b" and {"b": null} give 1.
 */
#include "rovivev/json/record.hpp"

namespace rovivev::json {

std::size_t read_variant(Reader& in, std::span<const std::string_view> names) {
    auto match = [&](std::string_view s, std::size_t at) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == s)
                return i;
        in.unknown_variant(s, names, at);
    };
    std::string scratch;
    Type t = in.peek();
    if (t == Type::string) {
        std::string_view s = in.read_string(scratch);
        return match(s, in.offset());
    }
    if (t != Type::object)
        in.invalid_type("variant identifier");
    in.begin_object("variant identifier");
    std::string_view key;
    if (!in.next_key(key))
        in.fail("invalid length 0, expected map with a single key");
    // Matching before the value is read makes an unknown name the first error reported.
    std::size_t i = match(key, in.key_end());
    if (!in.read_null())
        in.invalid_type("unit variant");
    in.end_object();
    return i;
}

} // namespace rovivev::json
