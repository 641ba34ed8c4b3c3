/*
 * Builds the editor's window state and size rules before anything is drawn. The size comes from
 * the shared state and the rest from the saved settings, which also choose the keyboard layout,
 * the patch folder and the visible areas. Params and shared are moved into the window last, after
 * their final use here.
 */
#include "kelplugin/editor/create.hpp"

#include "keyboards/layouts.hpp"

#include <stdexcept>

namespace kelplugin::editor {

Created create(std::shared_ptr<KelParams> params) {
    std::shared_ptr<Shared> shared = params->shared();
    WindowSize size = bounded_window({shared->window[0].load(), shared->window[1].load()});
    // One side of 0 is enough to replace the whole size with the default.
    if (size.width == 0 || size.height == 0)
        size = default_size;

    auto window = std::make_shared<Window>();
    window->settings = settings::Settings::load();
    const settings::Settings& s = window->settings;

    const std::size_t layout = keys::layout_number(s.keyboard);
    auto keyboard = keyboards::Keyboard::from_json(keyboards::LAYOUTS[layout].json);
    if (!keyboard)
        throw std::logic_error("the built-in layouts are valid");
    window->keys.runtime = std::move(*keyboard);
    window->keys.layout_index = layout;

    window->browser.folder = s.user_patch_dir;
    window->browser.source = s.patch_bank;
    window->browser.rescan();
    window->patch_layout.voice_share = s.layout.voice_share;
    window->patch_layout.areas = s.layout.areas;
    // With both areas saved as hidden, the first is shown, so the patch view doesn't open without
    // an area.
    if (!s.layout.areas[0] && !s.layout.areas[1])
        window->patch_layout.areas = {true, false};

    window->params = std::move(params);
    window->shared = std::move(shared);
    window->seen_size = size;

    SizeRules rules;
    rules.size = size;
    // Width fills the upper 32 bits and height the lower 32, so one number holds both. It starts
    // equal to size, leaving no difference between the two at the start.
    rules.pending_size = (static_cast<std::uint64_t>(size.width) << 32) | size.height;
    return {std::move(window), rules};
}

} // namespace kelplugin::editor
