/*
 * Turns key presses into actions before anything is drawn. Space and Tab are removed from the
 * frame's input, so no widget drawn later reacts to them; the Ctrl shortcuts are only read and
 * stay there. The events of a frame are first gathered into flags and then acted on once. Saving
 * either writes over the file the patch came from or falls back to the save card.
 */
#include "frame/steps.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/patch_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace kelplugin::editor::steps {

namespace fs = std::filesystem;
using gui::Key;
using gui::event::KeyEvent;

namespace {

// Removes the key events that `take` accepts; whether one of them was a
// press that is not a repeat.
template <class Take> bool remove_keys(gui::Context& ctx, Take take) {
    auto& events = ctx.input_mut().events;
    bool pressed = false;
    // Releases and repeats are removed as well, though only a first press counts, so holding a key
    // down acts once.
    std::erase_if(events, [&](const gui::Event& e) {
        const auto* k = std::get_if<KeyEvent>(&e);
        if (k == nullptr || !take(*k))
            return false;
        pressed = pressed || (k->pressed && !k->repeat);
        return true;
    });
    return pressed;
}

bool json_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    // Lower case for the comparison, so "Drift.JSON" counts too. The unsigned char matters, as
    // tolower isn't defined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".json";
}

} // namespace

void take_space(gui::Context& ctx, KelParams& params, host::Gestures& gestures, Window&) {
    const bool toggle = remove_keys(ctx, [](const KeyEvent& k) {
        // Shift is let through, so Shift+Space starts and stops as well; with Ctrl or Alt the key
        // stays in the input.
        return k.key == Key::Space && !k.modifiers.alt && !k.modifiers.ctrl;
    });
    if (toggle)
        host::gesture(gestures, param_descs()[p_run].id, params.on(p_run) ? 0.0 : 1.0);
}

void take_shortcuts(gui::Context& ctx, KelParams& params, Shared& shared, host::Gestures& gestures,
                    Window& window, const PatchInfo& info) {
    (void)params;
    if (remove_keys(ctx, [](const KeyEvent& k) { return k.key == Key::Tab && !k.modifiers.any(); }))
        window.show_patch = !window.show_patch;

    std::optional<int> digit;
    bool keyboard = false;
    bool notes = false;
    bool save = false;
    bool save_as = false;
    for (const gui::Event& e : ctx.input().events) {
        const auto* k = std::get_if<KeyEvent>(&e);
        if (k == nullptr || !k->pressed || k->repeat || !k->modifiers.ctrl)
            continue;
        if (k->key >= Key::Num1 && k->key <= Key::Num8) {
            // Relies on the number keys following one another in the enumeration: Num3 less Num0
            // is 3. Of several digits in one frame the lowest wins.
            const int n = static_cast<int>(k->key) - static_cast<int>(Key::Num0);
            digit = digit ? std::min(*digit, n) : n;
        } else if (k->key == Key::K) {
            // Flipped and not set, so two presses in the same frame cancel out.
            keyboard = !keyboard;
        } else if (k->key == Key::N) {
            notes = !notes;
        } else if (k->key == Key::S) {
            (k->modifiers.shift ? save_as : save) = true;
        }
    }
    if (digit) {
        // With 3 variations Ctrl+3 is taken and Ctrl+4 ignored. A count of 0 is treated as 1, so
        // Ctrl+1 works in that case too.
        const std::size_t count = std::clamp<std::size_t>(info.variations, 1, 8);
        if (static_cast<std::size_t>(*digit) <= count)
            host::gesture(gestures, param_descs()[p_variation].id, *digit);
    }
    if (keyboard || notes) {
        if (keyboard)
            window.settings.keyboard_open = !window.settings.keyboard_open;
        if (notes)
            window.settings.notes_open = !window.settings.notes_open;
        (void)window.settings.save();
    }
    // Ctrl+Shift+S goes before Ctrl+S if both came in one frame, as the card lets the user choose.
    if (save_as)
        open_save(window, shared, info);
    else if (save)
        quick_save(shared, window, info);
}

void quick_save(Shared& shared, Window& window, const PatchInfo& info) {
    const std::optional<PatchFile> kept = shared.kept_file();
    std::error_code ec;
    if (!kept || kept->path.empty()) {
        open_save(window, shared, info);
        return;
    }
    const fs::path path(kept->path);
    // Writing in place needs an absolute path to a JSON file that still exists; a moved or deleted
    // file leads to the card. With `ec` a failing check gives false and doesn't throw.
    if (!path.is_absolute() || !json_extension(path) || !fs::is_regular_file(path, ec)) {
        open_save(window, shared, info);
        return;
    }
    std::shared_ptr<const rovivev::patch::Patch> published;
    {
        std::lock_guard guard(shared.published.lock);
        published = shared.published.value.patch;
    }
    if (!published) {
        window.status = Message{"Couldn't save the patch", true};
        return;
    }
    // The published patch is shared and const, so the name is set on a copy. Saving to
    // "Drift.json" writes the name Drift, whatever the patch was called before.
    rovivev::patch::Patch patch = *published;
    const std::string stem = stem_of(kept->path);
    patch.name = stem;
    const std::string text = patch.to_json();
    std::string error;
    // On failure only the message changes; the file isn't recorded as saved.
    if (!write_over(path, text, error)) {
        window.status = Message{"Couldn't save: " + error, true};
        return;
    }
    // Gets exactly the bytes that were written, not a second conversion of the patch.
    saved_as(shared, path,
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // The browser reads its folder again only when the file lies where it is looking.
    if (window.browser.holds(path))
        window.browser.rescan();
    window.status = Message{"Saved " + stem, false};
}

} // namespace kelplugin::editor::steps
