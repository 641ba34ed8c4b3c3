#pragma once

// A strict pull reader over JSON text. White space is exactly space, tab, line
// feed and carriage return; arrays and objects may nest 127 deep; strings must
// be valid UTF-8; numbers follow the JSON grammar. Every failure throws
// json::Error with the offset at which the reader stood.
//
// Typical use, reading an array of numbers:
//     in.begin_array();
//     while (in.next_element())
//         values.push_back(in.read_f32());

#include "rovivev/json/error.hpp"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace rovivev::json {

enum class Type : std::uint8_t { null, boolean, number, string, array, object };

// The deepest nesting of arrays and objects that reads; one more fails with
// "recursion limit exceeded".
inline constexpr unsigned max_depth = 127;

// The name by which errors call an integer or float field's type ("u8", "i8",
// "u64", "f32" ...).
template <class T> constexpr std::string_view number_name() {
    if constexpr (std::is_same_v<T, float>)
        return "f32";
    else if constexpr (std::is_same_v<T, double>)
        return "f64";
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
    else
        return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
}

class Reader {
public:
    // Reads `text` from byte `start` on (positions still count from the start
    // of `text`).
    explicit Reader(std::string_view text, std::size_t start = 0);

    std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
    // Bytes consumed so far.
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    Position position() const { return position_at(text(), offset()); }

    // Skips white space and tells what the next value is. Fails at the end of
    // the text or where no value starts.
    Type peek();
    // Skips white space; fails with "trailing characters" unless the text ends.
    void finish();

    // Scalars. A value of another type fails with "invalid type: ..., expected
    // <expected>".
    bool read_null(); // consumes a null and answers true, else consumes nothing
    bool read_bool(std::string_view expected = "a boolean");
    std::string read_string(std::string_view expected = "a string");
    // The string's content without copying when it holds no escapes; otherwise
    // decoded into `scratch`. Valid until `scratch` or the text changes.
    std::string_view read_string(std::string& scratch, std::string_view expected = "a string");
    // Integers take only JSON numbers without fraction or exponent that fit T.
    template <std::integral T> T read_int(std::string_view expected = number_name<T>());
    // Any JSON number, rounded once to the nearest float. Magnitudes beyond the
    // float range fail with "number out of range".
    float read_f32(std::string_view expected = "f32");
    // Reads any well-formed value and returns its exact source text.
    std::string_view skip();

    // Arrays: begin_array, then next_element before each element; it answers
    // false (and consumes the closing bracket) after the last.
    void begin_array(std::string_view expected = "a sequence");
    bool next_element();
    // Objects: begin_object, then next_key before each member (it consumes the
    // key and the colon); false after the last member. The key view stays valid
    // until the next call.
    void begin_object(std::string_view expected);
    bool next_key(std::string_view& key);
    // Bytes consumed up to the end of the last key read.
    std::size_t key_end() const { return key_end_; }
    // Closes the current object at once; anything but "}" fails.
    void end_object(std::string_view expected_keys = "map with a single key");

    // Failures.
    [[noreturn]] void fail(std::string message) const { throw Error(std::move(message), offset()); }
    [[noreturn]] static void fail_at(std::size_t consumed, std::string message) {
        throw Error(std::move(message), consumed);
    }
    // Describes the next value (consuming it when it is a scalar) and fails.
    [[noreturn]] void invalid_type(std::string_view expected);
    [[noreturn]] void invalid_length(std::size_t length, std::string_view expected) const;
    [[noreturn]] void missing_field(std::string_view field) const;
    // Fails at the end of the last key read.
    [[noreturn]] void duplicate_field(std::string_view field) const;
    [[noreturn]] void unknown_field(std::string_view field,
                                    std::span<const std::string_view> expected) const;
    // Fails at `consumed` (default: where the reader stands).
    [[noreturn]] void unknown_variant(std::string_view variant,
                                      std::span<const std::string_view> expected,
                                      std::size_t consumed = npos) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    struct Number {
        const char* begin;
        const char* end;
        bool integer; // no fraction and no exponent
        bool negative;
    };

    void skip_ws() {
        for (;;) {
            // Indented texts are mostly runs of spaces: take them eight at a time.
            if constexpr (std::endian::native == std::endian::little) {
                while (end_ - p_ >= 8) {
                    std::uint64_t w = 0;
                    std::memcpy(&w, p_, 8);
                    std::uint64_t diff = w ^ 0x2020202020202020ull;
                    if (diff != 0) {
                        p_ += std::countr_zero(diff) / 8;
                        break;
                    }
                    p_ += 8;
                }
            }
            if (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
                ++p_;
            else
                return;
        }
    }
    [[noreturn]] void fail_here(const char* message) const; // at the next byte
    [[noreturn]] void fail_eof(const char* message) const;
    void enter();
    void literal(std::string_view word);
    Number scan_number();
    // Scans a string from its opening quote; returns true when it has escapes.
    bool scan_string(const char*& content_begin, const char*& content_end);
    std::string_view string_content(std::string& scratch);
    std::string describe_next();

    [[noreturn]] void not_an_integer(const Number& n, std::string_view expected) const;
    [[noreturn]] void integer_out_of_range(const Number& n, std::string_view expected) const;
    bool parse_u64(const Number& n, std::uint64_t& out) const;
    bool parse_i64(const Number& n, std::int64_t& out) const;

    const char* begin_;
    const char* p_;
    const char* end_;
    unsigned depth_ = 0;
    std::uint64_t first_[2] = {0, 0}; // per depth: no element read yet
    std::size_t key_end_ = 0;
    std::string key_scratch_;

    void set_first(bool v) {
        std::uint64_t bit = std::uint64_t{1} << (depth_ & 63);
        if (v)
            first_[depth_ >> 6] |= bit;
        else
            first_[depth_ >> 6] &= ~bit;
    }
    bool first() const { return (first_[depth_ >> 6] >> (depth_ & 63)) & 1; }
};

template <std::integral T> T Reader::read_int(std::string_view expected) {
    if (peek() != Type::number)
        invalid_type(expected);
    Number n = scan_number();
    if (!n.integer)
        not_an_integer(n, expected);
    if (n.negative) {
        std::int64_t v = 0;
        if (!parse_i64(n, v))
            not_an_integer(n, expected);
        if constexpr (std::is_unsigned_v<T>) {
            integer_out_of_range(n, expected);
        } else {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
                integer_out_of_range(n, expected);
            return static_cast<T>(v);
        }
    } else {
        std::uint64_t v = 0;
        if (!parse_u64(n, v))
            not_an_integer(n, expected);
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            integer_out_of_range(n, expected);
        return static_cast<T>(v);
    }
}

} // namespace rovivev::json
