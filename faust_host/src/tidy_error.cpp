/*
 * Rewrites an error message line by line, shortening the lines that begin with the given name and
 * a line number and keeping the text of the others.
 */
#include "faust_host/faust_host.hpp"

#include "rovivev/modules/faust/text.hpp"

#include <charconv>
#include <cstdint>

namespace faust_host {

namespace {

namespace text = rovivev::modules::faust::text;

// "Osc : 12 : ERROR : text" -> "line 12: text"; other lines stay as they are.
std::string tidy_line(std::string_view line, std::string_view name) {
    if (!line.starts_with(name))
        return std::string(line);
    std::string_view rest = line.substr(name.size());
    // Only white space may stand between the name and the colon.
    const std::string_view after_name = text::trim(rest);
    if (!after_name.starts_with(':'))
        return std::string(line);
    // Both views must point into the same characters: for " : 12 : ERROR" they lie 1 apart, so 2
    // characters go, the colon included.
    rest.remove_prefix(static_cast<std::size_t>(after_name.data() - rest.data()) + 1);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return std::string(line);
    std::string_view number = text::trim(rest.substr(0, colon));
    // from_chars accepts no plus sign, so "+12" would otherwise fail.
    if (number.starts_with('+'))
        number.remove_prefix(1);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The digits must fill the whole field: "12a" stops early and a number past 32 bits sets ec,
    // so such lines stay untouched.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
        return std::string(line);
    std::string_view remainder = text::trim(rest.substr(colon + 1));
    if (remainder.starts_with("ERROR")) {
        remainder = text::trim(remainder.substr(5));
        while (remainder.starts_with(':'))
            remainder.remove_prefix(1);
    }
    return "line " + std::to_string(n) + ": " + std::string(text::trim(remainder));
}

} // namespace

std::string tidy_error(std::string_view message, std::string_view name) {
    std::string out;
    // A flag rather than a test of `out`, so that a blank first line keeps its break.
    bool first = true;
    while (!message.empty()) {
        const std::size_t lf = message.find('\n');
        std::string_view line = message.substr(0, lf);
        // A final line feed leaves nothing to read, so "a\n" gives "a".
        message = lf == std::string_view::npos ? std::string_view{} : message.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (!first)
            out += '\n';
        out += tidy_line(line, name);
        first = false;
    }
    return out;
}

} // namespace faust_host
