/*
 * Holds the rules of the save panel apart from its drawing. Opening resets the fields, polling
 * stores the answer of the account check, and from that answer the other methods derive whether
 * publishing is allowed and whether a new version can be made. saving() finally turns the fields
 * into a request.
 */
#include "kelplugin/editor/save_panel.hpp"

#include "kelplugin/text.hpp"

#include <algorithm>

namespace kelplugin::editor::save_panel {

// Prepares the panel for another patch. The licence isn't touched and so carries over from the
// last opening, while the terms have to be accepted again.
void SavePanel::reopen(std::string_view patch_name, std::string_view patch_type,
                       std::optional<library::Installed> entry, bool from_clavia) {
    open = true;
    focus_name = true;
    name = patch_name.empty() ? "Init" : std::string(patch_name);
    type = std::string(patch_type);
    publish = false;
    terms = false;
    terms_needed = false;
    changes.clear();
    clavias = from_clavia;
    new_version = entry.has_value();
    installed = std::move(entry);
    // Means "no answer yet", which sharing() reports as checking when there is a token.
    me = std::monostate{};
}

void SavePanel::poll() {
    if (auto answer = check.take()) {
        if (*answer)
            me = answer->value();
        else
            me = Failed{answer->error().text()};
    }
}

bool SavePanel::version_applies() const {
    // The test for an empty id matters: an account without one would otherwise match an entry
    // whose author is empty too.
    const auto* known = std::get_if<library::Me>(&me);
    return known && installed && !known->id.empty() && known->id == installed->author_id;
}

// The order decides the answer: the patch's origin beats any account, and a known account counts
// even without a token. A failed check without a token asks for a sign-in and hides the error.
Sharing SavePanel::sharing(bool token) const {
    if (clavias)
        return sharing::Refused{"Clavia's own patches can't be published", false};
    if (!std::holds_alternative<library::Me>(me) && !token)
        return sharing::SignIn{};
    if (std::holds_alternative<std::monostate>(me))
        return sharing::Checking{};
    if (const auto* failed = std::get_if<Failed>(&me))
        return sharing::Refused{failed->message, false};
    const auto& known = std::get<library::Me>(me);
    if (known.can_share)
        return sharing::Allowed{};
    sharing::Refused refused{"This account can't publish yet", false};
    if (known.reason) {
        if (!known.reason->message.empty())
            refused.text = known.reason->message;
        // This one reason can be mended by the user, so the card turns its text into a link.
        refused.no_artist = known.reason->code == "no_artist_name";
    }
    return refused;
}

float SavePanel::height(bool publishing) const {
    if (!publishing)
        return 334;
    // The extra 34 units are the difference between the tallest version layout, 32 + 66, and the
    // licence rows with 64.
    return version_applies() ? 440 : 406;
}

std::optional<SaveRequest> SavePanel::saving(std::string_view author, bool publishing) {
    if (publishing && !terms) {
        terms_needed = true;
        return std::nullopt;
    }
    request::Save save;
    save.name = std::string(text::trim(name));
    if (save.name.empty())
        save.name = "Patch";
    save.type = std::string(text::trim(type));
    save.author = std::string(author);
    if (publishing) {
        library::ShareChoice choice;
        // The cap keeps the index within the first three licences: a value of 5 would pick index
        // 2.
        choice.licence = std::string(licences[std::min<std::size_t>(licence, 2)].id);
        if (version_applies() && new_version) {
            choice.item = installed->item;
            choice.changes = std::string(text::trim(changes));
        }
        save.publish = std::move(choice);
    }
    return save;
}

} // namespace kelplugin::editor::save_panel
