#include "ruvazidiv/names.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace ruvazidiv {

std::optional<NativeName> split_native(std::string_view kind) {
    constexpr std::string_view prefix = "native/";
    if (!kind.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = kind.substr(prefix.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view name = rest.substr(slash + 1);
    if (name.find('/') != std::string_view::npos)
        return std::nullopt;
    return NativeName{rest.substr(0, slash), name};
}

std::string lower_case(std::string_view s) {
    // The root locale: no Turkish or Lithuanian rules, but the full mappings
    // (final sigma, U+0130 to i and a combining dot).
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    return lower_case(a) == lower_case(b);
}

} // namespace ruvazidiv
