/*
 * Appends JSON text straight to a string, compact or indented by two spaces per level. Free
 * functions escape strings and print floats, and the writer puts structure around them, keeping a
 * stack with the entry count of each open container. Values pass through before_value for their
 * comma and line break; key does that work for object members and sets a flag so the value after
 * it adds neither. Callers must pair begin and end calls.
 */
#include "rovivev/json/writer.hpp"

#include "json/text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace rovivev::json {

void append_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const char* p = s.data();
    const char* end = p + s.size();
    while (p != end) {
        // Bytes that need no change are gathered into a run and appended in one go; the run may be
        // empty.
        const char* run = p;
        while (p != end) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                break;
            ++p;
        }
        out.append(run, p);
        if (p == end)
            break;
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            std::size_t len = utf8_sequence(p, end);
            if (len == 0) {
                // Malformed UTF-8 becomes a replacement character, so the output stays valid;
                // well-formed sequences are copied unescaped.
                out += "\xEF\xBF\xBD"; // U+FFFD
                p += utf8_invalid_prefix(p, end);
            } else {
                out.append(p, len);
                p += len;
            }
            continue;
        }
        ++p;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += '"';
}

void append_f32(std::string& out, float v) {
    // JSON has no NaN or infinity: NaN becomes 0, infinities the largest finite float of their
    // sign.
    if (std::isnan(v))
        v = 0.0f;
    else if (std::isinf(v))
        v = std::copysign(std::numeric_limits<float>::max(), v);
    // Tests the sign bit rather than v < 0, so negative zero prints as -0.0.
    if (std::signbit(v))
        out += '-';
    v = std::fabs(v);
    if (v == 0.0f) {
        out += "0.0";
        return;
    }
    // Shortest digits d1.d2d3...e±x, then laid out by magnitude.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    std::size_t e_at = sci.find('e');
    char digits[16];
    int length = 0;
    for (std::size_t i = 0; i < e_at; ++i)
        if (sci[i] != '.')
            digits[length++] = sci[i];
    int exp10 = 0;
    // from_chars rejects a leading plus, so it is skipped; a minus is kept.
    std::from_chars(sci.data() + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exp10);
    int kk = exp10 + 1;  // 10^(kk-1) <= v < 10^kk
    int k = kk - length; // v = digits * 10^k
    // 1500 has digits 15, kk = 4 and k = 2, giving 1500.0; next, 12.5 has kk = 2 and splits its
    // digits after the second.
    if (0 <= k && kk <= 13) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (0 < kk && kk <= 13) {
        out.append(digits, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (-6 < kk && kk <= 0) {
        // 0.00125 has digits 125 and kk = -2, so two zeros follow the point.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
}

std::string format_f32(float v) {
    std::string s;
    append_f32(s, v);
    return s;
}

void Writer::newline(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty())
        return;
    // Counts this value in its container; the first one gets no comma.
    if (counts_.back()++ > 0)
        out_ += ',';
    if (layout_ == Layout::indented)
        newline(counts_.size());
}

void Writer::key(std::string_view k) {
    // The member is counted here, once for key and value together.
    if (!counts_.empty() && counts_.back()++ > 0)
        out_ += ',';
    if (layout_ == Layout::indented)
        newline(counts_.size());
    append_string(out_, k);
    out_ += layout_ == Layout::indented ? ": " : ":";
    after_key_ = true;
}

void Writer::open(char c) {
    // Must precede the push, so that the new container counts as an entry of its parent.
    before_value();
    out_ += c;
    counts_.push_back(0);
}

void Writer::close(char c) {
    bool any = counts_.back() > 0;
    // Popped before the line break, so the bracket lines up with the parent's entries; an empty
    // container closes on the same line.
    counts_.pop_back();
    if (any && layout_ == Layout::indented)
        newline(counts_.size());
    out_ += c;
}

void Writer::begin_object() {
    open('{');
}
void Writer::end_object() {
    close('}');
}
void Writer::begin_array() {
    open('[');
}
void Writer::end_array() {
    close(']');
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void Writer::string(std::string_view s) {
    before_value();
    append_string(out_, s);
}

void Writer::number(float v) {
    before_value();
    append_f32(out_, v);
}

void Writer::number_f64(double v) {
    // Handed over before before_value runs, since number calls it itself and a second call would
    // count the value twice.
    if (!std::isfinite(v)) {
        number(static_cast<float>(v));
        return;
    }
    before_value();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out_ += text;
    // Keeps whole numbers recognisable as floating point: 3 becomes 3.0, while 1e+30 stays.
    if (text.find_first_of(".e") == std::string_view::npos)
        out_ += ".0";
}

// Writes digits only; the separator is up to the caller.
void Writer::append_signed(std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::append_unsigned(std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

} // namespace rovivev::json
