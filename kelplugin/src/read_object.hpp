#pragma once

#include "rovivev/json/record.hpp"

#include <optional>
#include <string_view>

namespace kelplugin {

// Reads a whole text as one JSON object with `read`; none on any failure.
template <class F>
auto read_object(std::string_view text, std::string_view name, F&& read)
    -> std::optional<decltype(read(std::declval<rovivev::json::Reader&>()))> {
    auto r = rovivev::json::read_document(text, [&](rovivev::json::Reader& in) {
        if (in.peek() != rovivev::json::Type::object)
            in.invalid_type(name);
        return read(in);
    });
    if (!r)
        return std::nullopt;
    return std::move(r).value();
}

} // namespace kelplugin
