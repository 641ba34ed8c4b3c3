#include "faust_host/source_checks.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace faust_host {

namespace {

struct Token {
    enum class Kind { word, text, mark };
    Kind kind;
    std::string_view value; // a text's contents without its quotes
    bool closed = true;     // false for a text that runs to the end of the script
};

bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The script as the compiler's scanner cuts it. Its strings have no escapes:
// a string ends at the next double quote, backslash or not.
std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == '"') {
            const std::size_t end = s.find('"', i + 1);
            const bool closed = end != std::string_view::npos;
            const std::size_t stop = closed ? end : s.size();
            out.push_back({Token::Kind::text, s.substr(i + 1, stop - i - 1), closed});
            i = closed ? end + 1 : s.size();
        } else if (word_char(c)) {
            std::size_t j = i;
            while (j < s.size() && word_char(s[j]))
                ++j;
            out.push_back({Token::Kind::word, s.substr(i, j - i)});
            i = j;
        } else {
            out.push_back({Token::Kind::mark, s.substr(i, 1)});
            ++i;
        }
    }
    return out;
}

bool is(const Token& t, Token::Kind kind, std::string_view value) {
    return t.kind == kind && t.value == value;
}

bool plain_file(std::string_view name) {
    if (name.empty() || name.starts_with('~') || name.find("://") != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    const std::filesystem::path p{std::string(name)};
    if (p.is_absolute())
        return false;
    for (const std::filesystem::path& part : p)
        if (part == "..")
            return false;
    return true;
}

} // namespace

bool imports_confined(std::string_view source) {
    const std::vector<Token> t = tokens(source);
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        const bool loads = is(t[k], Token::Kind::word, "import") ||
                           is(t[k], Token::Kind::word, "library") ||
                           is(t[k], Token::Kind::word, "component");
        if (!loads || !is(t[k + 1], Token::Kind::mark, "("))
            continue;
        // Only a plain file name given as a string is accepted.
        if (k + 2 >= t.size() || t[k + 2].kind != Token::Kind::text || !t[k + 2].closed ||
            !plain_file(t[k + 2].value))
            return false;
    }
    return true;
}

std::size_t soundfile_calls(std::string_view source) {
    const std::vector<Token> t = tokens(source);
    std::size_t n = 0;
    for (std::size_t k = 0; k + 1 < t.size(); ++k)
        if (is(t[k], Token::Kind::word, "soundfile") && is(t[k + 1], Token::Kind::mark, "(") &&
            (k == 0 || !is(t[k - 1], Token::Kind::mark, ".")))
            ++n;
    return n;
}

} // namespace faust_host
