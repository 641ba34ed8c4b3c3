/*
 * Picks two facts out of a compiler's JSON by searching its text, without a full parse: how many
 * items have the type soundfile, and which files its library list names. No result means that the
 * text doesn't open an object or that the list isn't in the one-line form read here; a missing or
 * empty list still gives a report.
 */
#include "faust_host/compiler_report.hpp"

namespace faust_host {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Items whose "type" is "soundfile". A label can't hold a double quote, so
// the words can only come from the compiler.
std::size_t soundfiles_in(std::string_view json) {
    constexpr std::string_view word = "\"soundfile\"";
    std::size_t n = 0;
    for (std::size_t at = json.find(word); at != std::string_view::npos;
         at = json.find(word, at + 1)) {
        // Looks back from the word over blanks and a colon, so that it counts only as the value of
        // "type".
        std::string_view before = trimmed(json.substr(0, at));
        if (!before.ends_with(':'))
            continue;
        before.remove_suffix(1);
        if (trimmed(before).ends_with("\"type\""))
            ++n;
    }
    return n;
}

} // namespace

std::optional<CompilerReport> compiler_report(std::string_view json) {
    if (!trimmed(json).starts_with('{'))
        return std::nullopt;
    CompilerReport report;
    report.soundfiles = soundfiles_in(json);
    // A program that reads no file has no list.
    constexpr std::string_view key = "\"library_list\":";
    const std::size_t at = json.find(key);
    if (at == std::string_view::npos)
        return report;
    std::string_view line = json.substr(at + key.size());
    line = trimmed(line.substr(0, line.find('\n')));
    if (line.ends_with(','))
        line.remove_suffix(1);
    if (!line.starts_with('[') || !line.ends_with(']'))
        return std::nullopt;
    std::string_view list = trimmed(line.substr(1, line.size() - 2));
    if (list.empty())
        return report;
    // A lone quote would both start and end the list, and size - 2 would wrap.
    if (list.size() < 2 || !list.starts_with('"') || !list.ends_with('"'))
        return std::nullopt;
    list = list.substr(1, list.size() - 2);
    for (;;) {
        // With the outer quotes gone, two names read a","b: cut is 1, and dropping cut + 3
        // characters leaves b.
        const std::size_t cut = list.find("\",\"");
        report.files.emplace_back(list.substr(0, cut));
        if (cut == std::string_view::npos)
            return report;
        list.remove_prefix(cut + 3);
    }
}

} // namespace faust_host
