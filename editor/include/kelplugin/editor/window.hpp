#pragma once

// The editor's UI object: everything of the editor that outlives a frame, and
// the frame itself (ui), which the window host calls with the UI lock held.

#include "kelplugin/editor/browser.hpp"
#include "kelplugin/editor/keys.hpp"
#include "kelplugin/editor/library_share.hpp"
#include "kelplugin/editor/panels_misc.hpp"
#include "kelplugin/editor/patch_link.hpp"
#include "kelplugin/editor/save_panel.hpp"
#include "kelplugin/editor/settings_panel.hpp"
#include "kelplugin/editor/share_card.hpp"
#include "kelplugin/editor_ui.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/state.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace kelplugin::editor {

// The notes field's buffer.
struct Notes {
    std::string buffer;
    bool dirty = false;
    double edited_at = 0; // input clock; minus infinity writes at the next frame
    std::uint64_t seen = std::numeric_limits<std::uint64_t>::max();
};

// Processor load figures.
struct Load {
    bool present = false;
    float average = 0;
    float peak = 0;
};

// The rectangles the last frame gave the panels.
struct Placed {
    kelvane_ui::gui::Rect title;
    std::optional<kelvane_ui::gui::Rect> patch;
    std::optional<std::array<kelvane_ui::gui::Rect, 4>> play;
    std::optional<kelvane_ui::gui::Rect> notes;
    std::optional<kelvane_ui::gui::Rect> keyboard;
};

struct Window final : EditorUi {
    browser::Browser browser;
    Notes notes;
    settings_panel::SettingsPanel settings_panel;
    save_panel::SavePanel save_panel;
    share_card::ShareCard share_card;
    patch::PatchView patch_view;
    PatchLayout patch_layout;
    keys::Keys keys;
    settings::Settings settings;

    bool show_patch = false;
    std::optional<Message> status;
    std::optional<std::string> toast_text;
    double toast_since = 0;
    bool about_open = false;

    // Engine read-back.
    std::array<float, 2> levels{};
    double levels_at = 0;
    Load load_pending;
    Load load_shown;
    double load_shown_at = 0;
    bool engine_moved = false;

    // Saving and publishing.
    std::optional<library::ShareChoice> pending_share;
    std::optional<library::ShareJob> share_job;
    bool signing_in = false; // the sign-in card is shown

    bool first_frame = true;
    bool standalone = false;
    std::shared_ptr<KelParams> params;
    std::shared_ptr<Shared> shared;
    WindowSize seen_size;
    bool request_seen = false;
    WindowSize request_size;

    Placed placed;
    // The look this window draws with.
    kelvane_ui::theme::WindowLook look;

    // Notes typed just before the window closed go into the patch.
    ~Window() override;

    void ui(kelvane_ui::gui::Ui& root, HostContext& host) override;
};

} // namespace kelplugin::editor
