#pragma once

// The steps of the top-level frame, in the files that hold them.

#include "kelplugin/editor/frame.hpp"

namespace kelplugin::editor::steps {

namespace gui = kelvane_ui::gui;

// Shortcuts (before anything is drawn).
void take_space(gui::Context& ctx, KelParams& params, host::Gestures& gestures, Window& window);
void take_shortcuts(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                    Window& window, const PatchInfo& info);
// Ctrl+S: writes the kept JSON file in place, else opens the save card.
void quick_save(Shared& shared, Window& window, const PatchInfo& info);

// Background tasks and the engine.
void poll_tasks(KelParams& params, Shared& shared, host::Gestures& gestures, Window& window);
void read_engine(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                 Window& window);

// Dropped and hovered files.
void dropped_files(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                   Window& window);
void hovered_files(gui::Context& ctx, gui::Rect content);

// Saving and publishing.
// Writes a patch file whole (temporary file beside the real one, symbolic
// links followed, the old file's mode kept); false with the reason.
bool write_over(const std::filesystem::path& path, const std::string& text, std::string& error);
void publish(gui::Context& ctx, KelParams& params, Shared& shared, Window& window);
void save_card(gui::Ui& ui, Shared& shared, Window& window, bool escape);
void share_card(gui::Ui& ui, Window& window, bool escape);
// The account sign-in that the save card asks for, and its card.
void start_sign_in(Window& window);
void sign_in_card(gui::Ui& ui, Window& window, bool escape);
// The store address and a published item's page path, when the path is one
// of this site's (one leading "/", no white space or control characters).
// The first line of a published card.
std::string published_line(const share_card::ShareCard& card, const library::SharedItem& item);
std::optional<std::string> page_address(std::string_view store, std::string_view page);

// Notes and keys.
void sync_notes(gui::Context& ctx, Shared& shared, Window& window);
// Writes notes typed since the last write into the patch at once.
void keep_notes(Shared& shared, Window& window);
void notes_panel(gui::Ui& ui, gui::Rect rect, const PatchInfo& info, Window& window);
void computer_keys(gui::Context& ctx, Shared& shared, Window& window);

// The toast and the cards.
void toast(gui::Context& ctx, gui::Rect content, Window& window);
// A card's area over `bounds`, named "browser", "about", "settings" … : it
// lies over everything drawn before it, takes the pointer over all of
// `bounds` and dims what lies under it.
gui::Ui card_area(gui::Ui& ui, std::string_view name, gui::Rect bounds);
void about_card(gui::Ui& ui, Window& window, bool escape);
void settings_card(gui::Ui& ui, Window& window, bool escape);

// A text wider than `width` continues on further lines; the height used.
float wrapped(const gui::Painter& painter, gui::Vec2 pos, std::string_view text, float size,
              kelvane_ui::Color32 colour, float width);

} // namespace kelplugin::editor::steps
