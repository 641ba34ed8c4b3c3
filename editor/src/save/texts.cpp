/*
 * Supplies the texts of the save card and the account details they depend on. The hints and labels
 * are worked out from the values passed in, so the card can ask for them again in each frame. Only
 * account_request() acts outside the program, by opening a web page.
 */
#include "kelplugin/editor/save_panel.hpp"

#include "kelplugin/account.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/servers.hpp"

namespace kelplugin::editor::save_panel {

using rovivev::patch::Format;

std::string_view format_name(Format format) {
    switch (format) {
    case Format::legacy:
        return "Legacy";
    case Format::mixed:
        return "Mixed";
    case Format::modern:
        return "Modern";
    }
    // Reached only by a value outside the enumeration; the text is then empty.
    return {};
}

std::string_view format_description(Format format) {
    switch (format) {
    case Format::legacy:
        return "only Legacy modules";
    case Format::mixed:
        return "Legacy and Modern modules";
    case Format::modern:
        return "only Modern modules";
    }
    return {};
}

Signed Signed::current() {
    const auto account = account::Account::global();
    const account::State state = account->state();
    return {state.email, state.artist, account->token().has_value()};
}

// The missing step decides the hint: first the sign-in, then the artist name. The flag tells the
// card to draw the text as a link.
Hint author_hint(const Signed& account) {
    const std::string site(servers::site);
    if (!account.email)
        return {"sign in to " + site + " to sign your patches", true};
    if (!account.artist)
        return {"set an artist name on your account at " + site, true};
    return {"your artist name at " + site, false};
}

std::string refusal_text(std::string_view text) {
    // Removes all closing full stops, so "Not yet..." becomes "Not yet" and a text of nothing but
    // stops becomes empty.
    while (!text.empty() && text.back() == '.')
        text.remove_suffix(1);
    return std::string(text);
}

std::string version_label(const library::Installed& installed) {
    // Names the version about to be made: an installed version 3 gives "Version 4". The cast comes
    // before the addition so that the sum is formed in 64 bits.
    return "Version " + std::to_string(static_cast<std::uint64_t>(installed.version) + 1) +
           " of “" + installed.name + "”";
}

std::optional<SaveRequest> account_request(bool nobody) {
    if (nobody)
        return request::SignIn{};
    about::open_url(account::store_url() + "/account#artist");
    return std::nullopt;
}

} // namespace kelplugin::editor::save_panel
