/*
 * Draws the editor without a window, into pictures in memory. One path draws just the patch view
 * in a given look, repeats the pass until the view stops asking for repaints, and encodes a PNG to
 * go with a published patch. The other runs the whole editor for a single pass at a chosen size
 * and scale and returns opaque RGBA pixels.
 */
#include "kelplugin/editor/publish_picture.hpp"

#include "kelplugin/editor/backdrop.hpp"
#include "kelplugin/editor/patch_link.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <cmath>

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
namespace snapshot = kelvane_ui::snapshot;

std::optional<std::vector<std::uint8_t>> publishing_picture(KelParams& params, Shared& shared,
                                                            const settings::Layout& layout,
                                                            const kelvane_ui::theme::Theme& look) {
    // The look is applied to a scope of its own, because publish calls this on a task's thread
    // while the window goes on drawing with its own look.
    kelvane_ui::theme::WindowLook here;
    const kelvane_ui::theme::WindowLook::Scope scope(here);
    kelvane_ui::theme::apply_here(look);
    patch::PatchView view;
    if (look.background && !look.background->image.empty()) {
        // Read now, so that the first pass has it; the frames of a window
        // read it on a thread and show it when it comes.
        view.backdrop.read_now(
            backdrop::key_of(look.background->image, backdrop::options_of(*look.background)));
    }
    // The same for the art of the modules' own panels.
    const own_panels::AtOnce panels_now;
    view.pictures.at_once = true;
    PatchLayout areas{layout.voice_share, layout.areas, true};
    // The view is new and holds no patch until this fetches the published one, so it must come
    // before the first pass.
    follow(view, shared);
    // 1280 by 720 points at 1.25 pixels a point, which is 1600 by 900 pixels.
    snapshot::Snapshot snap(1280, 720, 1.25f);
    kelvane_ui::theme::install(snap.context());
    auto contents = [&](gui::Ui& ui) {
        show_patch_view(view, areas, ui, ui.max_rect(), params, shared);
    };
    return publishable_png(settled(snap, contents));
}

// Runs one pass and then at most `most_redraws` more. The limit ends the loop for contents that
// never stop asking, such as an animation; the last picture is returned either way.
snapshot::Picture settled(snapshot::Snapshot& snap, const std::function<void(gui::Ui&)>& contents) {
    snapshot::Picture picture = snap.run({}, contents);
    for (int more = 0; more < most_redraws && snap.wants_repaint(); ++more)
        picture = snap.run({}, contents);
    return picture;
}

std::optional<std::vector<std::uint8_t>> publishable_png(const snapshot::Picture& picture) {
    auto png = snapshot::encode_png(picture);
    // A picture of exactly the largest size still passes. A larger one gives the same empty result
    // as a failed encoding.
    if (png && png->size() > largest_picture)
        return std::nullopt;
    return png;
}

std::optional<Screenshot> screenshot(EditorUi& ui, HostContext& host, WindowSize size,
                                     float scale) {
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    const float pw = std::floor(w * scale);
    const float ph = std::floor(h * scale);
    // Written as a negation so that a scale that is not a number is refused too, before the casts
    // to whole sizes below.
    if (!(pw >= 1 && ph >= 1) || pw > 65536 || ph > 65536)
        return std::nullopt;
    snapshot::Snapshot snap(w, h, scale);
    // Fonts installed now are baked for this one pass.
    kelvane_ui::theme::install(snap.context());
    gui::RawInput input;
    input.screen_size = {w, h};
    input.pixels_per_point = scale;
    input.time = 0.0;
    input.focused = true;
    const gui::FullOutput out = snap.context().run(input, [&](gui::Context& ctx) {
        gui::Ui root = ctx.layer_ui(gui::Layer::middle);
        ui.ui(root, host);
    });
    const gui::ColorImage image =
        snap.paint(out, static_cast<std::size_t>(pw), static_cast<std::size_t>(ph));
    // The unpainted target is (0.12, 0.12, 0.14, 1); the picture lies over it.
    constexpr float clear[3] = {0.12f, 0.12f, 0.14f};
    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(image.width);
    shot.height = static_cast<std::uint32_t>(image.height);
    shot.pixels.reserve(image.pixels.size() * 4);
    for (const auto& p : image.pixels) {
        // The colours are already multiplied by their alpha, so only the ground is weighted. An
        // empty pixel becomes 0.12 * 255 = 30.6, rounded to 31, and an opaque one keeps its
        // colour.
        const float under = 1.0f - static_cast<float>(p[3]) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(p[c]) + clear[c] * 255.0f * under;
            shot.pixels.push_back(static_cast<std::uint8_t>(std::lround(std::min(v, 255.0f))));
        }
        shot.pixels.push_back(255);
    }
    return shot;
}

} // namespace kelplugin::editor
