// The patch view's keyboard shortcuts and the clipboard events of a frame.
// Ctrl is the command key.

#include "kelplugin/editor/patch/clipboard.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/ui.hpp"

#include <variant>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::gui::InputState;
using kelvane_ui::gui::Key;
namespace event = kelvane_ui::gui::event;

// A key pressed in this frame whose own event carries Ctrl.
bool ctrl_key_event(const InputState& input, Key k) {
    // The modifiers stored with the event decide, not the state for the whole frame, so Ctrl
    // counts if it was down for that very key press.
    for (const auto& e : input.events)
        if (const auto* key = std::get_if<event::KeyEvent>(&e);
            key != nullptr && key->pressed && key->key == k && key->modifiers.ctrl)
            return true;
    return false;
}

template <class E> bool has_event(const InputState& input) {
    for (const auto& e : input.events)
        if (std::holds_alternative<E>(e))
            return true;
    return false;
}

// The first text or paste event of the frame that reads as a clip.
std::optional<Clip> clip_in(const InputState& input) {
    // Text that does not read as a clip is passed over, so a later event of the same frame can
    // still supply one.
    for (const auto& e : input.events) {
        const std::string* text = nullptr;
        if (const auto* t = std::get_if<event::Text>(&e))
            text = &t->text;
        else if (const auto* p = std::get_if<event::Paste>(&e))
            text = &p->text;
        if (text != nullptr)
            if (auto clip = read_clip(*text))
                return clip;
    }
    return std::nullopt;
}

} // namespace

// Edits to the patch are only appended to the lists, and show() applies them after this returns.
// Copying, zoom, cable visibility and the fit request act on the view at once. show() skips the
// call while a widget wants the keyboard.
void PatchView::shortcuts(kelvane_ui::gui::Ui& ui, FrameLists& lists) {
    const InputState& input = ui.input();
    const bool ctrl = input.modifiers.ctrl;
    const bool shift = input.modifiers.shift;
    auto pressed = [&](Key k) { return input.key_pressed(k); };
    // Read once, so that copy, cut, duplicate and delete in one frame all work on the same
    // modules.
    const std::vector<std::uint32_t> ids = chosen();

    // A command may arrive as a clipboard event, as a key press or as both; joining them in one
    // flag makes it run once per frame.
    const bool copy = has_event<event::Copy>(input) || ctrl_key_event(input, Key::C);
    const bool cut = has_event<event::Cut>(input) || (ctrl && pressed(Key::X));
    const bool paste = has_event<event::Paste>(input) || (ctrl && pressed(Key::V));
    // A cut copies here, while the modules still exist, because its delete action is applied
    // later. With nothing chosen, no copy is made.
    if ((copy || cut) && !ids.empty())
        this->copy(ui.ctx(), ids);
    if (cut && !ids.empty())
        lists.actions.emplace_back(Action::Delete{ids});
    if (paste) {
        std::optional<Clip> clip = clip_in(input);
        // A clip carried by this frame's events wins over clipboard(). If neither gives one, the
        // paste does nothing.
        if (!clip)
            clip = clipboard();
        if (clip) {
            PasteSpot spot = paste_spot();
            lists.actions.emplace_back(
                Action::Paste{std::move(clip->patch), spot.area, spot.place});
        }
    }
    if (ctrl && pressed(Key::D))
        if (auto dup = duplicate(ids))
            lists.actions.push_back(std::move(*dup));
    if (pressed(Key::Delete) || pressed(Key::Backspace)) {
        // A selected cable takes the key, and the chosen modules then stay.
        if (selected_cable)
            lists.actions.emplace_back(Action::RemoveCables{{*selected_cable}});
        else if (!ids.empty())
            lists.actions.emplace_back(Action::Delete{ids});
    }
    // Shift is excluded because Ctrl+Shift+Z means redo below; without the test that chord would
    // queue both.
    if (ctrl && !shift && pressed(Key::Z))
        lists.actions.emplace_back(Action::Undo{});
    if (ctrl && (pressed(Key::Y) || (shift && pressed(Key::Z))))
        lists.actions.emplace_back(Action::Redo{});
    if (ctrl && pressed(Key::W))
        show_cables = !show_cables;

    // Plus and Equals count as one command, so both in the same frame still zoom a single step.
    const bool in = ctrl && (pressed(Key::Plus) || pressed(Key::Equals));
    const bool out = ctrl && pressed(Key::Minus);
    // The two factors cancel out, since 1.25 times 0.8 is 1. If both directions are pressed in one
    // frame, zooming in wins.
    if (in)
        zoom_to(zoom * 1.25f);
    else if (out)
        zoom_to(zoom * 0.8f);
    // A zoom key in the same frame overrides the fit request, so the new zoom is not replaced by a
    // fit.
    if (ctrl && pressed(Key::Num0) && !pressed(Key::Plus) && !pressed(Key::Equals) &&
        !pressed(Key::Minus))
        fit = Fit::asked;
}

} // namespace kelplugin::editor::patch
