#pragma once

// The save card: the patch's name, type and author, and whether to publish it
// in the community library as well. The card writes nothing itself; it hands
// the frame a request.

#include "kelplugin/editor/library_share.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kelplugin::editor::save_panel {

// The quick choices for the Type field.
inline constexpr std::array<std::string_view, 16> type_words = {
    "Lead",  "Bass",  "Pad",        "Keys",     "Strings", "Brass", "Pluck", "Bells",
    "Organ", "Drums", "Percussion", "Sequence", "Arp",     "FX",    "Drone", "Texture"};

struct Licence {
    std::string_view id;
    std::string_view label;
};
inline constexpr std::array<Licence, 3> licences = {
    Licence{"CC-BY-4.0", "CC BY 4.0"}, {"CC-BY-SA-4.0", "CC BY-SA 4.0"}, {"CC0-1.0", "CC0"}};

// "Legacy", "Mixed" or "Modern", and what it means.
std::string_view format_name(rovivev::patch::Format format);
std::string_view format_description(rovivev::patch::Format format);

// Who is signed in, as the card shows it.
struct Signed {
    std::optional<std::string> email; // present while signed in
    std::optional<std::string> artist;
    bool token = false; // a sign-in token is kept

    // The process's account.
    static Signed current();
};

// Whether the account may publish this patch.
namespace sharing {
struct Allowed {};
struct SignIn {};
struct Checking {};
struct Refused {
    std::string text;
    bool no_artist = false; // the account has no artist name yet
};
} // namespace sharing
using Sharing =
    std::variant<sharing::Allowed, sharing::SignIn, sharing::Checking, sharing::Refused>;

// What the card hands back.
namespace request {
struct SignIn {};
struct Save {
    std::string name;
    std::string type;
    std::string author;
    std::optional<library::ShareChoice> publish;
};
} // namespace request
using SaveRequest = std::variant<request::SignIn, request::Save>;

// The account check's outcome: pending, failed with a text, or the account.
struct Failed {
    std::string message;
};
using Standing = std::variant<std::monostate, Failed, library::Me>;
using Check = rovivev::Result<library::Me, library::Error>;

struct SavePanel {
    kelvane_ui::background::PendingTask<Check> check;
    std::string name;
    std::string type;
    std::string changes;
    std::optional<library::Installed> installed;
    Standing me;
    std::size_t licence = 0;
    bool open = false;
    bool focus_name = false;
    bool publish = false;
    bool terms = false;
    bool new_version = false;
    bool terms_needed = false;
    bool clavias = false;
    // Where the last frame put the card's contents.
    kelvane_ui::gui::Rect inner;

    // Opens the card with the playing patch's name and type; the account
    // standing starts over as pending.
    void reopen(std::string_view patch_name, std::string_view patch_type,
                std::optional<library::Installed> entry, bool from_clavia);
    // Takes the account check's result, if it has come.
    void poll();
    // The signed-in user published this very patch before.
    bool version_applies() const;
    Sharing sharing(bool token) const;
    // The card's height with this publish choice in effect.
    float height(bool publishing) const;
    // One frame of the card; a request closes it.
    std::optional<SaveRequest> show(kelvane_ui::gui::Ui& ui, const rovivev::patch::Patch* patch,
                                    const Signed& account);
    std::optional<SaveRequest> show(kelvane_ui::gui::Ui& ui, const rovivev::patch::Patch* patch) {
        return show(ui, patch, Signed::current());
    }
    // The Save request from the fields; none, and the terms flagged, when
    // publishing is asked without the terms accepted.
    std::optional<SaveRequest> saving(std::string_view author, bool publishing);
};

// The author hint beside the author: what it says and whether it is a link.
struct Hint {
    std::string text;
    bool link = false;
};
Hint author_hint(const Signed& account);
// The publish hint's text for a refusal: trailing full stops removed.
std::string refusal_text(std::string_view text);
// "Version N of “name”" for the version checkbox.
std::string version_label(const library::Installed& installed);

// A sign-in for a signed-out user; otherwise opens the account page.
std::optional<SaveRequest> account_request(bool nobody);

} // namespace kelplugin::editor::save_panel
