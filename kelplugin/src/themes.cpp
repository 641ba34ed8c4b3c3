/*
 * Offers the built-in themes together with those read from JSON files in the data folder's
 * "themes" folder, and applies the chosen one. list_in gets each theme file through read and turns
 * failures into warnings, so one bad file doesn't hide the rest. start runs once: it finds the
 * saved setting among the offers with named and hands it to choose. An offer without a path is a
 * built-in theme, which named and choose both rely on.
 */
#include "kelplugin/themes.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>

namespace kelplugin::themes {

namespace fs = std::filesystem;
using kelvane_ui::theme::Theme;
using kelvane_ui::theme::ThemeRead;

// The chosen theme's file and the modification time noted with it; choose writes both under the
// lock, so a reader holding it sees a matching pair.
FollowState FOLLOWING;

namespace {

bool theme_file(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return ext == ".json";
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return text::ascii_upper(a) == text::ascii_upper(b);
}

} // namespace

rovivev::Result<ThemeRead, std::string> read(const fs::path& file) {
    std::string error;
    std::optional<std::string> content = read_file(file, &error);
    if (!content)
        return rovivev::fail(error);
    if (!text::valid_utf8(*content))
        return rovivev::fail(std::string("stream did not contain valid UTF-8"));
    auto r = Theme::from_json(*content);
    if (!r)
        return r;
    ThemeRead out = std::move(r).value();
    // The picture is looked for relative to the theme file's folder. A missing one only adds a
    // warning, and the theme is still returned.
    if (out.theme.background && file.has_parent_path()) {
        out.theme.background->resolve_in(file.parent_path());
        fs::path picture(out.theme.background->image);
        std::error_code ec;
        if (!fs::is_regular_file(picture, ec))
            out.warnings.push_back("background: no picture \"" +
                                   text::lossy_utf8(picture.filename().native()) +
                                   "\" beside the theme");
    }
    return out;
}

Offers list_in(const std::optional<fs::path>& folder) {
    Offers out;
    // Built-in themes go in first, so the clash test below turns away a file that takes one of
    // their names.
    for (const Theme& t : Theme::built_in())
        out.offers.push_back({t, {}, std::nullopt});
    if (!folder)
        return out;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    if (ec)
        return out;
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (theme_file(it->path()))
            files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting settles which file wins a shared name: if a.json
    // and b.json both hold "Dusk", a.json is offered and b.json gives a warning.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    for (const fs::path& p : files) {
        std::string name = text::lossy_utf8(p.filename().native());
        auto r = read(p);
        if (!r) {
            out.warnings.push_back(name + ": " + r.error());
            continue;
        }
        // This refers into r, so it must not be used after the theme is moved into the offers.
        const std::string& theme_name = r->theme.name;
        bool clash = std::any_of(out.offers.begin(), out.offers.end(), [&](const Offer& o) {
            return same_ignoring_ascii_case(o.theme.name, theme_name);
        });
        if (clash) {
            out.warnings.push_back(name + ": another theme is named \"" + theme_name + "\"");
            continue;
        }
        out.offers.push_back({std::move(r->theme), std::move(r->warnings), p});
    }
    return out;
}

Offers list() {
    if (auto data = settings::data_dir())
        return list_in(*data / "themes");
    return list_in(std::nullopt);
}

void choose(const Offer& offer) {
    kelvane_ui::theme::apply(offer.theme);
    // Stays empty for a built-in theme and when the file's time can't be read.
    std::optional<fs::file_time_type> modified;
    if (offer.path) {
        std::error_code ec;
        auto t = fs::last_write_time(*offer.path, ec);
        if (!ec)
            modified = t;
    }
    std::lock_guard guard(FOLLOWING.lock);
    FOLLOWING.value.path = offer.path;
    FOLLOWING.value.modified = modified;
}

// Turns a theme's name into a file name, with one dash for each control or reserved character:
// "AC/DC" gives "AC-DC.json". The tests need decoded characters, not bytes: the second byte of "É"
// is 0x89, which a bytewise test would take for a control character. Malformed bytes decode to a
// negative value and are copied as they stand.
std::string file_name(std::string_view name) {
    std::string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        bool control = (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F);
        bool reserved = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                        c == '<' || c == '>' || c == '|';
        if (control || reserved)
            out += '-';
        else
            out.append(
                name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return std::string(text::trim(out)) + ".json";
}

std::optional<std::size_t> named(const std::vector<Offer>& offers, std::string_view setting) {
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i].theme.name == setting)
            return i;
    // With no exact match, the built-in lookup may still know the setting; requiring an empty path
    // keeps a file's theme from being returned in its place.
    if (auto look = Theme::built_in_named(setting))
        for (std::size_t i = 0; i < offers.size(); ++i)
            if (!offers[i].path && offers[i].theme.name == look->name)
                return i;
    return std::nullopt;
}

void start(const settings::Settings& settings) {
    static std::once_flag once;
    // The first call decides, even when its settings name no theme; later calls change nothing.
    std::call_once(once, [&] {
        if (!settings.theme)
            return;
        Offers offers = list();
        if (auto i = named(offers.offers, *settings.theme))
            choose(offers.offers[*i]);
    });
}

} // namespace kelplugin::themes
