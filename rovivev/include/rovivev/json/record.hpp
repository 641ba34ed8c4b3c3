#pragma once

// Reading records (structs) and other shapes with the reader.
//
// A record stands as an object (keys in any order, matched exactly; a key given
// twice fails; unknown keys are skipped unless the shape refuses them; absent
// required keys fail, the first in declaration order being named) or as an
// array of its fields in declaration order (trailing fields may be left off
// unless required; extra elements fail).
//
//     static constexpr std::string_view keys[] = {"from", "to", "amount"};
//     static constexpr Shape shape{"struct Cable", "struct Cable with 3 elements", keys,
//                                  required(0, 1)};
//     read_record(in, shape, [&](std::size_t field) {
//         switch (field) {
//         case 0: c.from = in.read_int<std::uint32_t>(); break;
//         ...

#include "rovivev/json/reader.hpp"
#include "rovivev/result.hpp"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace rovivev::json {

// Bit mask of required field indices.
constexpr std::uint64_t required(std::initializer_list<unsigned> fields) {
    std::uint64_t m = 0;
    for (unsigned f : fields)
        m |= std::uint64_t{1} << f;
    return m;
}

struct Shape {
    std::string_view name;       // in type errors, such as "struct Patch"
    std::string_view array_name; // in length errors, such as "struct Patch with 16 elements"
    std::span<const std::string_view> fields; // at most 64, in declaration order
    std::uint64_t required = 0;               // see required()
    bool refuse_unknown = false;              // unknown keys fail instead of being skipped

    std::size_t index_of(std::string_view key) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == key)
                return i;
        return fields.size();
    }
};

// Reads one record; `field(i)` is called with the reader at the value of field
// i, once per field present. Fields not present keep what the caller set.
template <class F> void read_record(Reader& in, const Shape& shape, F&& field) {
    Type t = in.peek();
    if (t == Type::object) {
        in.begin_object(shape.name);
        std::uint64_t seen = 0;
        std::string_view key;
        while (in.next_key(key)) {
            std::size_t i = shape.index_of(key);
            if (i == shape.fields.size()) {
                if (shape.refuse_unknown)
                    in.unknown_field(key, shape.fields);
                in.skip();
                continue;
            }
            std::uint64_t bit = std::uint64_t{1} << i;
            if (seen & bit)
                in.duplicate_field(shape.fields[i]);
            seen |= bit;
            field(i);
        }
        if (std::uint64_t missing = shape.required & ~seen)
            in.missing_field(shape.fields[static_cast<std::size_t>(std::countr_zero(missing))]);
    } else if (t == Type::array) {
        in.begin_array(shape.name);
        std::size_t i = 0;
        while (in.next_element()) {
            if (i == shape.fields.size())
                in.fail_at(in.offset() + 1, "trailing characters");
            field(i++);
        }
        std::uint64_t given = i >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << i) - 1;
        if (std::uint64_t missing = shape.required & ~given)
            in.invalid_length(static_cast<std::size_t>(std::countr_zero(missing)),
                              shape.array_name);
    } else {
        in.invalid_type(shape.name);
    }
}

// Reads a JSON array, calling `element()` with the reader at each element.
template <class F> void read_list(Reader& in, F&& element) {
    in.begin_array("a sequence");
    while (in.next_element())
        element();
}

// Reads an array of exactly `n` elements; fewer fail with an invalid-length
// error naming `expected` (such as "a tuple of size 2"), more with "trailing
// characters".
template <class F>
void read_fixed(Reader& in, std::size_t n, std::string_view expected, F&& element) {
    in.begin_array(expected);
    std::size_t i = 0;
    while (in.next_element()) {
        if (i == n)
            in.fail_at(in.offset() + 1, "trailing characters");
        element(i++);
    }
    if (i < n)
        in.invalid_length(i, expected);
}

// null reads as none, anything else through `read()`.
template <class F> auto read_optional(Reader& in, F&& read) -> std::optional<decltype(read())> {
    if (in.read_null())
        return std::nullopt;
    return read();
}

// An enumeration's tag: a string naming one of `names`, or an object with that
// string as its only key and null as its value. Returns the index.
std::size_t read_variant(Reader& in, std::span<const std::string_view> names);

// Runs `read` over the whole of `text`: nothing but white space may follow the
// value. Any failure comes back as the error.
template <class F>
auto read_document(std::string_view text, F&& read)
    -> Result<decltype(read(std::declval<Reader&>())), Error> {
    try {
        Reader in(text);
        auto v = read(in);
        in.finish();
        return v;
    } catch (const Error& e) {
        return fail(e);
    }
}

} // namespace rovivev::json
