/*
 * A pull parser that moves the cursor p_ once over text it does not own, so the text must outlive
 * the reader. Callers peek at the next type, then read a scalar, or begin a container and call
 * next_element or next_key until it returns false, consuming one value after each true. Syntax is
 * checked as the cursor passes, and failures are thrown as Error with the number of bytes consumed
 * up to the problem. Strings are returned as views of the text where possible and are decoded into
 * a buffer only when they contain escapes.
 */
#include "rovivev/json/reader.hpp"

#include "rovivev/json/writer.hpp"
#include "json/text.hpp"

#include <charconv>
#include <cstring>

namespace rovivev::json {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each range gets the shortest UTF-8 form, from one to four bytes. U+00E9 becomes 0xC3 0xA9: the
// top bits go into the lead byte and six bits into each following one.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An empty list would read "one of " with nothing after it, so callers handle that case
// themselves.
std::string list_of(std::span<const std::string_view> names) {
    std::string s;
    if (names.size() == 2) {
        s = "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else if (names.size() == 1) {
        s = "`" + std::string(names[0]) + "`";
    } else {
        s = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                s += ", ";
            s += "`" + std::string(names[i]) + "`";
        }
    }
    return s;
}

} // namespace

// A start past the end is clamped to the end. begin_ stays at the front of the whole text, so
// errors from a reader started midway still count from there.
Reader::Reader(std::string_view text, std::size_t start)
    : begin_(text.data()), p_(text.data() + std::min(start, text.size())),
      end_(text.data() + text.size()) {}

// Counts the offending byte as consumed, so an error on the very first byte lands in column 1 and
// not 0. At the end of the text there is no byte to add.
void Reader::fail_here(const char* message) const {
    throw Error(message, offset() + (p_ != end_ ? 1 : 0));
}

void Reader::fail_eof(const char* message) const {
    throw Error(message, static_cast<std::size_t>(end_ - begin_));
}

// Judges by the first byte alone and consumes only whitespace, so "nul" still passes as null here
// and fails later in literal(). On return p_ stands on the value's first byte, which the scanning
// methods rely on.
Type Reader::peek() {
    skip_ws();
    if (p_ == end_)
        fail_eof("EOF while parsing a value");
    switch (*p_) {
    case 'n':
        return Type::null;
    case 't':
    case 'f':
        return Type::boolean;
    case '"':
        return Type::string;
    case '[':
        return Type::array;
    case '{':
        return Type::object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return Type::number;
    default:
        fail_here("expected value");
    }
}

void Reader::finish() {
    skip_ws();
    if (p_ != end_)
        fail_here("trailing characters");
}

// Advances byte by byte so that the error points at the first mismatch: "nuxl" fails at its third
// byte.
void Reader::literal(std::string_view word) {
    for (char c : word) {
        if (p_ == end_)
            fail_eof("EOF while parsing a value");
        if (*p_ != c)
            fail_here("expected ident");
        ++p_;
    }
}

// On false the value is left unread, so the caller can go on to read it as another type.
bool Reader::read_null() {
    if (peek() != Type::null)
        return false;
    literal("null");
    return true;
}

bool Reader::read_bool(std::string_view expected) {
    if (peek() != Type::boolean)
        invalid_type(expected);
    if (*p_ == 't') {
        literal("true");
        return true;
    }
    literal("false");
    return false;
}

// Checks the grammar and marks the token's bounds without computing a value; p_ must stand on a
// minus sign or a digit. A fraction or an exponent clears the integer flag, so 1.0 and 1e3 do not
// count as integers.
Reader::Number Reader::scan_number() {
    Number n{p_, p_, true, false};
    auto need_digit = [&] {
        if (p_ == end_)
            fail_eof("EOF while parsing a value");
        if (!is_digit(*p_))
            fail_here("invalid number");
    };
    if (*p_ == '-') {
        n.negative = true;
        ++p_;
    }
    need_digit();
    if (*p_ == '0') {
        ++p_;
        // A leading zero must stand alone before any fraction or exponent: 0.5 is accepted and 01
        // is not.
        if (p_ != end_ && is_digit(*p_))
            fail_here("invalid number");
    } else {
        while (p_ != end_ && is_digit(*p_))
            ++p_;
    }
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        n.integer = false;
        need_digit();
        while (p_ != end_ && is_digit(*p_))
            ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        n.integer = false;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        need_digit();
        while (p_ != end_ && is_digit(*p_))
            ++p_;
    }
    n.end = p_;
    return n;
}

// The whole token must be used up: on "1.5" from_chars stops at the point, so the end check fails.
// A minus sign or a value over 64 bits also gives false.
bool Reader::parse_u64(const Number& n, std::uint64_t& out) const {
    auto r = std::from_chars(n.begin, n.end, out);
    return r.ec == std::errc() && r.ptr == n.end;
}

bool Reader::parse_i64(const Number& n, std::int64_t& out) const {
    auto r = std::from_chars(n.begin, n.end, out);
    return r.ec == std::errc() && r.ptr == n.end;
}

// Whole numbers written with a fraction or exponent, and integers beyond 64
// bits, are no integers to this reader: they are reported as floats.
void Reader::not_an_integer(const Number& n, std::string_view expected) const {
    fail("invalid type: floating point `" + std::string(n.begin, n.end) + "`, expected " +
         std::string(expected));
}

void Reader::integer_out_of_range(const Number& n, std::string_view expected) const {
    throw Error("invalid value: integer `" + std::string(n.begin, n.end) + "`, expected " +
                    std::string(expected),
                offset());
}

float Reader::read_f32(std::string_view expected) {
    if (peek() != Type::number)
        invalid_type(expected);
    Number n = scan_number();
    float v = 0.0f;
    auto r = std::from_chars(n.begin, n.end, v);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports the same error for too large and too small, and the decimal magnitude
        // tells them apart: 1e40 gives 41 and is refused, 1e-50 gives -49 and becomes zero with
        // its sign kept.
        if (decimal_magnitude(
                std::string_view(n.begin, static_cast<std::size_t>(n.end - n.begin))) > 0)
            fail("number out of range");
        // Too small for a float: the nearest float is zero.
        return n.negative ? -0.0f : 0.0f;
    }
    if (r.ec != std::errc() || r.ptr != n.end)
        fail("invalid number");
    return v;
}

// Checks a string without decoding it and returns whether it has escapes. The reported bounds
// leave out the quotes, and p_ ends just past the closing one.
bool Reader::scan_string(const char*& content_begin, const char*& content_end) {
    ++p_; // opening quote
    content_begin = p_;
    bool escapes = false;
    for (;;) {
        // Plain ASCII runs first.
        while (p_ != end_) {
            // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
            // look like control characters.
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++p_;
        }
        if (p_ == end_)
            fail_eof("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            content_end = p_;
            ++p_;
            return escapes;
        }
        if (c < 0x20)
            fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (c >= 0x80) {
            std::size_t len = utf8_sequence(p_, end_);
            if (len == 0)
                fail_here("invalid unicode code point");
            p_ += len;
            continue;
        }
        // Escape.
        escapes = true;
        // Steps onto the escaped character and consumes it below, so an escaped quote is not taken
        // for the end of the string.
        ++p_;
        if (p_ == end_)
            fail_eof("EOF while parsing a string");
        switch (*p_) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            ++p_;
            break;
        case 'u': {
            // Starts with p_ on the 'u' and ends just past the fourth digit.
            auto hex4 = [&]() -> std::uint32_t {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    ++p_;
                    if (p_ == end_)
                        fail_eof("EOF while parsing a string");
                    int h = hex_value(*p_);
                    if (h < 0)
                        fail_here("invalid escape");
                    v = v * 16 + static_cast<std::uint32_t>(h);
                }
                ++p_;
                return v;
            };
            std::uint32_t cp = hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                fail("invalid unicode code point");
            } else if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                    if (p_ == end_)
                        fail_eof("EOF while parsing a string");
                    fail_here("unexpected end of hex escape");
                }
                ++p_;
                std::uint32_t low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail("lone leading surrogate in hex escape");
            }
            break;
        }
        default:
            fail_here("invalid escape");
        }
    }
}

// Decodes the escapes of a string already checked by scan_string.
static void decode_escapes(const char* b, const char* e, std::string& out) {
    // Clearing lets one buffer serve many calls.
    out.clear();
    while (b != e) {
        const char* run = b;
        while (b != e && *b != '\\')
            ++b;
        out.append(run, b);
        if (b == e)
            break;
        // No bounds checks are needed from here on, because scan_string has made sure that a full
        // escape follows each backslash.
        ++b;
        char c = *b++;
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto hex4 = [&] {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i)
                    v = v * 16 + static_cast<std::uint32_t>(hex_value(*b++));
                return v;
            };
            std::uint32_t cp = hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                b += 2; // "\u"
                std::uint32_t low = hex4();
                // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, cp);
            break;
        }
        default: // '"', '\\', '/'
            out += c;
        }
    }
}

// The view points into the text when there are no escapes, else into scratch, so it is valid only
// until scratch is changed or destroyed.
std::string_view Reader::string_content(std::string& scratch) {
    const char* b = nullptr;
    const char* e = nullptr;
    if (!scan_string(b, e))
        return {b, static_cast<std::size_t>(e - b)};
    decode_escapes(b, e, scratch);
    return scratch;
}

std::string_view Reader::read_string(std::string& scratch, std::string_view expected) {
    if (peek() != Type::string)
        invalid_type(expected);
    return string_content(scratch);
}

std::string Reader::read_string(std::string_view expected) {
    std::string scratch;
    std::string_view v = read_string(scratch, expected);
    // Equal pointers mean the string was decoded into scratch, which can be handed over without
    // another copy.
    if (v.data() == scratch.data())
        return scratch;
    return std::string(v);
}

// Expects p_ on the opening bracket. The depth check bounds the recursion of callers such as
// skip(), and the first flag makes the next item come without a comma.
void Reader::enter() {
    if (depth_ + 1 > max_depth)
        fail_here("recursion limit exceeded");
    ++p_;
    ++depth_;
    set_first(true);
}

void Reader::begin_array(std::string_view expected) {
    if (peek() != Type::array)
        invalid_type(expected);
    enter();
}

bool Reader::next_element() {
    skip_ws();
    if (p_ == end_)
        fail_eof("EOF while parsing a list");
    // Checked ahead of the first flag so that an empty array ends at once.
    if (*p_ == ']') {
        ++p_;
        --depth_;
        return false;
    }
    if (first()) {
        set_first(false);
        return true;
    }
    if (*p_ != ',')
        fail_here("expected `,` or `]`");
    ++p_;
    skip_ws();
    // Text that ends right after the comma passes here and is reported when the next value is
    // peeked at.
    if (p_ != end_ && *p_ == ']')
        fail_here("trailing comma");
    return true;
}

void Reader::begin_object(std::string_view expected) {
    if (peek() != Type::object)
        invalid_type(expected);
    enter();
}

// Leaves p_ just after the colon, ready for the value. A key with escapes lives in key_scratch_,
// which later keys, nested ones included, overwrite, so use it before reading on.
bool Reader::next_key(std::string_view& key) {
    skip_ws();
    if (p_ == end_)
        fail_eof("EOF while parsing an object");
    if (*p_ == '}') {
        ++p_;
        --depth_;
        return false;
    }
    if (first()) {
        set_first(false);
    } else {
        if (*p_ != ',')
            fail_here("expected `,` or `}`");
        ++p_;
        skip_ws();
        if (p_ == end_)
            fail_eof("EOF while parsing a value");
        if (*p_ == '}')
            fail_here("trailing comma");
    }
    if (*p_ != '"')
        fail_here("key must be a string");
    key = string_content(key_scratch_);
    // Taken before the whitespace and colon are passed, so that errors about the key can point at
    // the key itself.
    key_end_ = offset();
    skip_ws();
    if (p_ == end_)
        fail_eof("EOF while parsing an object");
    if (*p_ != ':')
        fail_here("expected `:`");
    ++p_;
    return true;
}

void Reader::end_object(std::string_view expected_keys) {
    skip_ws();
    if (p_ == end_)
        fail_eof("EOF while parsing an object");
    // Meant for use after one entry has been read: anything but the closing brace counts as a
    // second entry, hence the length of 2.
    if (*p_ != '}')
        throw Error("invalid length 2, expected " + std::string(expected_keys), offset() + 1);
    ++p_;
    --depth_;
}

// Passes over one value of any type, still checking its syntax, and returns its source text with
// quotes or brackets included.
std::string_view Reader::skip() {
    Type t = peek();
    const char* start = p_;
    switch (t) {
    case Type::null:
        literal("null");
        break;
    case Type::boolean:
        read_bool();
        break;
    case Type::number:
        scan_number();
        break;
    case Type::string: {
        const char* b = nullptr;
        const char* e = nullptr;
        scan_string(b, e);
        break;
    }
    case Type::array:
        enter();
        while (next_element())
            skip();
        break;
    case Type::object: {
        enter();
        std::string_view key;
        while (next_key(key))
            skip();
        break;
    }
    }
    return {start, static_cast<std::size_t>(p_ - start)};
}

// Consumes a scalar to quote it in the message, but only names a container and leaves it unread.
std::string Reader::describe_next() {
    switch (peek()) {
    case Type::null:
        literal("null");
        return "null";
    case Type::boolean:
        return read_bool() ? "boolean `true`" : "boolean `false`";
    case Type::number: {
        Number n = scan_number();
        std::string text(n.begin, n.end);
        std::uint64_t u = 0;
        std::int64_t i = 0;
        // Integers that do not fit 64 bits are described as floats: 18446744073709551616 is one
        // more than the unsigned maximum.
        if (n.integer && (n.negative ? parse_i64(n, i) : parse_u64(n, u)))
            return "integer `" + text + "`";
        return "floating point `" + text + "`";
    }
    case Type::string: {
        std::string scratch;
        std::string_view s = string_content(scratch);
        std::string out = "string ";
        append_string(out, s);
        return out;
    }
    case Type::array:
        return "sequence";
    case Type::object:
        return "map";
    }
    return "value";
}

void Reader::invalid_type(std::string_view expected) {
    Type t = peek();
    // Taken before describe_next moves the cursor. A container is reported at its opening bracket,
    // a scalar at its end: a leading [ gives 1, a leading true gives 4.
    std::size_t at = offset() + 1;
    std::string what = describe_next();
    if (t != Type::array && t != Type::object)
        at = offset();
    throw Error("invalid type: " + what + ", expected " + std::string(expected), at);
}

void Reader::invalid_length(std::size_t length, std::string_view expected) const {
    fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

void Reader::missing_field(std::string_view field) const {
    fail("missing field `" + std::string(field) + "`");
}

void Reader::duplicate_field(std::string_view field) const {
    throw Error("duplicate field `" + std::string(field) + "`", key_end_);
}

void Reader::unknown_field(std::string_view field,
                           std::span<const std::string_view> expected) const {
    std::string m = "unknown field `" + std::string(field) + "`, ";
    m += expected.empty() ? "there are no fields" : "expected " + list_of(expected);
    throw Error(std::move(m), key_end_);
}

void Reader::unknown_variant(std::string_view variant, std::span<const std::string_view> expected,
                             std::size_t consumed) const {
    std::string m = "unknown variant `" + std::string(variant) + "`, ";
    m += expected.empty() ? "there are no variants" : "expected " + list_of(expected);
    // Without an explicit place the cursor is used; read_variant passes one because the cursor may
    // already be beyond the key's colon.
    throw Error(std::move(m), consumed == npos ? offset() : consumed);
}

} // namespace rovivev::json
