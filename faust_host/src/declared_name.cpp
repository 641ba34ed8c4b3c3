/*
 * Finds the first line of a source that declares a name in double quotes and returns the trimmed
 * text between them. Each pass cuts one line off the front of the source, and a line that doesn't
 * fit is skipped.
 */
#include "faust_host/scanner.hpp"

#include "rovivev/modules/faust/text.hpp"

namespace faust_host {

namespace text = rovivev::modules::faust::text;

namespace {

// Drops blanks at the front only: the distance between the two starts is how many to skip.
std::string_view trim_start(std::string_view s) {
    const std::string_view t = text::trim(s);
    return t.empty() ? t : s.substr(static_cast<std::size_t>(t.data() - s.data()));
}

} // namespace

std::optional<std::string> declared_name(std::string_view source) {
    while (!source.empty()) {
        const std::size_t lf = source.find('\n');
        std::string_view line = source.substr(0, lf);
        source = lf == std::string_view::npos ? std::string_view{} : source.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        line = trim_start(line);
        if (!line.starts_with("declare"))
            continue;
        line = trim_start(line.substr(7));
        if (!line.starts_with("name"))
            continue;
        line = trim_start(line.substr(4));
        if (!line.starts_with('"'))
            continue;
        // The search starts at 1, past the opening quote; the closing one must be on the same
        // line.
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            continue;
        return std::string(text::trim(line.substr(1, close - 1)));
    }
    return std::nullopt;
}

} // namespace faust_host
