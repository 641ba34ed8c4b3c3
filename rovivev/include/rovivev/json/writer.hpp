#pragma once

// Writes JSON text in one of two layouts: indented (two spaces per level,
// every member and element on a line of its own) or compact (no white space).
//
//     Writer w(Layout::indented);
//     w.begin_object();
//     w.key("name");
//     w.string("A");
//     w.end_object();
//     std::string text = w.take();

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::json {

enum class Layout : std::uint8_t { indented, compact };

// Appends `s` as a JSON string: quotes, backslashes and control characters
// escaped, every other character unchanged; bytes that are not valid UTF-8
// become U+FFFD.
void append_string(std::string& out, std::string_view s);

// Appends the shortest decimal text that reads back as the same float: whole
// values keep ".0", exponents have no "+" and no leading zeros ("1e20",
// "7.038531e-26"). A value that is not finite has no JSON form: not-a-number
// is written as 0.0 and the infinities as the largest finite floats.
void append_f32(std::string& out, float v);
std::string format_f32(float v);

class Writer {
public:
    explicit Writer(Layout layout = Layout::indented) : layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The next member's key; its value follows.
    void key(std::string_view k);

    void null();
    void boolean(bool v);
    void string(std::string_view s);
    void number(float v);
    // A double in the shortest text that reads back as the same double; whole
    // values keep ".0". Not finite: written as the float form writes it.
    void number_f64(double v);
    template <std::integral T> void number(T v) {
        if constexpr (std::is_same_v<T, bool>) {
            boolean(v);
        } else {
            before_value();
            if constexpr (std::is_signed_v<T>)
                append_signed(static_cast<std::int64_t>(v));
            else
                append_unsigned(static_cast<std::uint64_t>(v));
        }
    }

    // Makes room for about `bytes` of text, so long texts grow in one step.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    Layout layout() const { return layout_; }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void before_value();
    void open(char c);
    void close(char c);
    void newline(std::size_t depth);
    void append_signed(std::int64_t v);
    void append_unsigned(std::uint64_t v);

    Layout layout_;
    std::string out_;
    std::vector<std::uint32_t> counts_; // members or elements written per open level
    bool after_key_ = false;
};

} // namespace rovivev::json
