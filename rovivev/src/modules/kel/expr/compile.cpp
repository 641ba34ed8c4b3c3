/*
 * Translates formula text into a flat program in postfix order, where operands come before the
 * operation that uses them. Parser::expr recurses by operator precedence and appends to the code
 * as it reads, so no syntax tree is built. Errors travel back as optional strings, with the
 * position taken from where parsing stopped. After the whole text has been consumed, compile walks
 * the code once more to bound how many values it holds at the same time.
 */
#include "rovivev/modules/kel/expr.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <limits>
#include <utility>

namespace rovivev::modules::kel::expr {

namespace {

struct Named {
    std::string_view name;
    std::uint8_t number;
};

// The numbers are the slots of the Variables that Expr::tick fills, so the two must change
// together; x is a second name for x1.
constexpr Named variables[] = {
    {"x1", 0}, {"x", 0}, {"x2", 1}, {"x3", 2},  {"x4", 3},   {"k1", 4},    {"k2", 5},   {"k3", 6},
    {"k4", 7}, {"y", 8}, {"t", 9},  {"sr", 10}, {"key", 11}, {"gate", 12}, {"vel", 13},
};

struct Function {
    std::string_view name;
    unsigned values;
};

// A function's index here is the number stored in its call operation, and compile uses it to look
// up the value count again. Reordering entries changes what emitted programs mean.
constexpr Function functions[] = {
    {"sin", 1},   {"cos", 1},  {"tan", 1},  {"tanh", 1},  {"exp", 1},  {"log", 1},
    {"log2", 1},  {"sqrt", 1}, {"abs", 1},  {"floor", 1}, {"ceil", 1}, {"round", 1},
    {"frac", 1},  {"sign", 1}, {"hz", 1},   {"min", 2},   {"max", 2},  {"pow", 2},
    {"atan2", 2}, {"fold", 2}, {"clip", 3}, {"if", 3},
};

struct Operator {
    std::string_view text;
    int precedence;
    std::uint8_t number;
};

// A higher precedence binds tighter. The number identifies the operation in the program and does
// not follow the order of the entries.
constexpr Operator two_char[] = {{"||", 1, 0}, {"&&", 2, 1}, {"==", 3, 2},
                                 {"!=", 3, 3}, {"<=", 4, 6}, {">=", 4, 7}};
constexpr Operator one_char[] = {{"%", 6, 12}, {"*", 6, 10}, {"+", 5, 8}, {"-", 5, 9},
                                 {"/", 6, 11}, {"<", 4, 4},  {">", 4, 5}, {"^", 7, 13}};

bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The code point at `at` and its length in bytes; an invalid byte reads as U+FFFD.
std::pair<UChar32, std::size_t> char_at(std::string_view text, std::size_t at) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
    const auto left = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - at, 4));
    std::int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, left, c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(i)};
}

// A decimal number that does not fit a float: infinity above, 0 below.
float out_of_range(std::string_view number) {
    long long exponent = 0;
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
            digits.remove_prefix(1);
        // The cap keeps a very long exponent from overflowing; a million is already far outside
        // the range of a float.
        for (char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1000000LL);
        if (negative)
            exponent = -exponent;
    }
    // The position of the first significant digit relative to the decimal point.
    const std::string_view mantissa = number.substr(0, e);
    // The magnitude counts digits before the point, or goes to zero and below for leading zeros
    // after it: 123.4 gives 3, 0.001 gives -2. So 1e39 yields 1 + 39 = 40 and infinity, while
    // 1e-50 yields -49 and 0.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    long long magnitude = 0;
    if (first != std::string_view::npos)
        magnitude = first < point ? static_cast<long long>(point - first)
                                  : -static_cast<long long>(first - point) + 1;
    return magnitude + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

} // namespace

void Parser::skip_space() {
    // Spaces are whatever Unicode counts as white space, so pos moves by the byte length of each
    // character.
    while (pos < text.size()) {
        const auto [c, length] = char_at(text, pos);
        if (!u_isUWhiteSpace(c))
            return;
        pos += length;
    }
}

bool Parser::take(char c) {
    // The space stays skipped even when c is absent, so an error raised next points at the
    // offending character.
    skip_space();
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::string Parser::error(std::string_view message) const {
    // Positions are reported in characters from 1, not bytes, so accented text before the error
    // does not shift the number.
    std::size_t chars = 0;
    for (std::size_t at = 0; at < pos;) {
        at += char_at(text, at).second;
        ++chars;
    }
    return "at " + std::to_string(chars + 1) + ": " + std::string(message);
}

std::optional<std::string> Parser::expr(int min_precedence) {
    // Brackets, prefix signs, function values and right operands each nest one level, which bounds
    // the recursion. The depth is lowered on success only, since a failure ends the whole parse.
    if (++depth > max_depth)
        return error("too deeply nested");

    skip_space();
    if (pos == text.size())
        return error("a value is missing at the end");
    const char c = text[pos];
    if (c == '-' || c == '!' || c == '+') {
        ++pos;
        // Level 7 lets the operand absorb only ^, so -x^2 is -(x^2) while -x * y negates x first.
        // A plus sign emits nothing.
        if (auto failed = expr(7))
            return failed;
        if (c == '-')
            code.push_back({Op::Kind::negate});
        else if (c == '!')
            code.push_back({Op::Kind::logical_not});
    } else if (c == '(') {
        ++pos;
        if (auto failed = expr(0))
            return failed;
        if (!take(')'))
            return error("expected )");
    } else if (ascii_digit(c) || c == '.') {
        const std::size_t start = pos;
        // Takes every digit and point greedily, so 1.2.3 is rejected as one bad number instead of
        // being split.
        while (pos < text.size() && (ascii_digit(text[pos]) || text[pos] == '.'))
            ++pos;
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            std::size_t at = pos + 1;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            // The e belongs to the number only when digits follow, possibly after a sign;
            // otherwise pos stays before it.
            if (at < text.size() && ascii_digit(text[at])) {
                while (at < text.size() && ascii_digit(text[at]))
                    ++at;
                pos = at;
            }
        }
        const std::string_view number = text.substr(start, pos - start);
        float value = 0.0f;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (end != number.data() + number.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range)) {
            pos = start;
            return error("not a number");
        }
        // from_chars leaves value untouched when the number is out of range, so the result is
        // chosen separately.
        if (ec == std::errc::result_out_of_range)
            value = out_of_range(number);
        code.push_back({Op::Kind::constant, 0, value});
    } else if (ascii_letter(c) || c == '_') {
        const std::size_t start = pos;
        while (pos < text.size() &&
               (ascii_letter(text[pos]) || ascii_digit(text[pos]) || text[pos] == '_'))
            ++pos;
        const std::string_view name = text.substr(start, pos - start);
        const Named* variable = nullptr;
        for (const Named& v : variables)
            if (v.name == name)
                variable = &v;
        const Function* function = nullptr;
        std::uint8_t number = 0;
        for (std::uint8_t i = 0; i < std::size(functions); ++i)
            if (functions[i].name == name) {
                function = &functions[i];
                number = i;
            }
        if (variable) {
            code.push_back({Op::Kind::variable, variable->number});
        } else if (name == "e") {
            code.push_back({Op::Kind::constant, 0, 2.7182817f});
        } else if (name == "pi") {
            code.push_back({Op::Kind::constant, 0, 3.1415927f});
        } else if (function) {
            const std::string fname(name);
            if (!take('('))
                return error(fname + " needs its values in brackets: " + fname + "(…)");
            for (unsigned i = 0; i < function->values; ++i) {
                if (i > 0 && !take(','))
                    return error(fname + " takes " + std::to_string(function->values) +
                                 " values, separated by commas");
                // Each value is a full expression at level 0; it stops at a comma or closing
                // bracket, as neither is an operator.
                if (auto failed = expr(0))
                    return failed;
            }
            if (!take(')'))
                return error("expected ) after " + fname + "'s " +
                             std::to_string(function->values) + " value" +
                             (function->values == 1 ? "" : "s"));
            code.push_back({Op::Kind::call, number});
        } else {
            // Goes back to the start of the name, so the reported position is its first character.
            pos = start;
            return error("'" + std::string(name) +
                         "' isn't known (x1–x4, k1–k4, y, t, sr, key, gate, vel)");
        }
    } else {
        const auto [ch, length] = char_at(text, pos);
        std::string shown;
        char buffer[4];
        std::int32_t n = 0;
        UBool bad = false;
        // char_at has already replaced invalid bytes with U+FFFD, so a whole character of at most
        // four bytes is appended.
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), n, 4, ch, bad);
        (void)bad;
        shown.assign(buffer, static_cast<std::size_t>(n));
        (void)length;
        return error("unexpected '" + shown + "'");
    }

    while (true) {
        skip_space();
        if (pos == text.size())
            break;
        const Operator* found = nullptr;
        // Two-character operators are tried first, or <= would be read as < followed by a stray =.
        if (text.size() - pos >= 2)
            for (const Operator& o : two_char)
                if (text.substr(pos, 2) == o.text)
                    found = &o;
        if (!found)
            for (const Operator& o : one_char)
                if (text[pos] == o.text[0])
                    found = &o;
        if (!found)
            break;
        // The right side is parsed at the same level, which makes ^ group from the right: 2^3^2 is
        // 2^9 = 512.
        if (found->number == 13) {
            pos += 1;
            if (auto failed = expr(7))
                return failed;
        } else {
            if (found->precedence < min_precedence)
                break;
            pos += found->text.size();
            // One level higher makes equal operators group from the left: in 8 - 3 - 2 the right
            // operand stops at 3, giving 5 - 2.
            if (auto failed = expr(found->precedence + 1))
                return failed;
        }
        code.push_back({Op::Kind::infix, found->number});
    }
    --depth;
    return std::nullopt;
}

Result<Program, std::string> compile(std::string_view text) {
    Parser p;
    p.text = text;
    p.skip_space();
    if (p.pos == text.size())
        return fail(std::string("the formula is empty"));
    if (auto failed = p.expr(0))
        return fail(*std::move(failed));
    p.skip_space();
    // A stray closing bracket or a lone = ends expr without an error and is caught here.
    if (p.pos < text.size())
        return fail(p.error("expected an operator or the end"));

    // Replays the stack use without computing: x1 * k1 counts 1, 2, 1, and a call to clip replaces
    // three values with one. Negation and logical not replace one value with another, so they
    // leave the count alone. The nesting limit alone would not express this bound.
    std::size_t count = 0;
    for (const Op& op : p.code) {
        switch (op.kind) {
        case Op::Kind::constant:
        case Op::Kind::variable:
            ++count;
            break;
        case Op::Kind::infix:
            --count;
            break;
        case Op::Kind::call:
            count = count + 1 - functions[op.which].values;
            break;
        default:
            break;
        }
        if (count > stack_size)
            return fail("too deeply nested (more than " + std::to_string(stack_size) +
                        " values at once)");
    }
    return std::move(p.code);
}

} // namespace rovivev::modules::kel::expr
