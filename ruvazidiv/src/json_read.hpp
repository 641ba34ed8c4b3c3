#pragma once

// Reading shared by the records of packages, bundles, interfaces and signatures.

#include "rovivev/json/record.hpp"
#include "rovivev/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ruvazidiv {

// A whole text holding one T (read by T::read) with white space around it, or
// the reader's description of the first fault with its line and column.
template <class T> rovivev::Result<T, std::string> read_text(std::string_view text) {
    auto r =
        rovivev::json::read_document(text, [](rovivev::json::Reader& in) { return T::read(in); });
    if (!r)
        return rovivev::fail(r.error().describe(text));
    return std::move(r).value();
}

// Reads a JSON array with `read_one`, keeping the first `cap` elements; gives
// how many there were. Memory stays bounded however long the array is.
template <class T, class F>
std::size_t read_capped_list(rovivev::json::Reader& in, std::vector<T>& kept, std::size_t cap,
                             F&& read_one) {
    std::size_t count = 0;
    rovivev::json::read_list(in, [&] {
        T element = read_one(in);
        if (count++ < cap)
            kept.push_back(std::move(element));
    });
    return count;
}

} // namespace ruvazidiv
