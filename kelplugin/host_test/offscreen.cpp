/*
 * Runs a real editor over default parameters without a window and returns either its last picture
 * or the screen rectangle of one knob. Both entry points go through `run_editor`, which fills the
 * shared state, creates the editor, lets the caller adjust it and then draws passes. The knob
 * lookup reads the view state those passes leave behind, so it has to come after them.
 */
#include "offscreen.hpp"

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "rovivev/manifest.hpp"

#include <mutex>

namespace kel_host_test {

namespace {

// Reads go to `p`, while gestures and resize requests are dropped, so drawing can't change a
// parameter through this host. `p` must be set before `normalized` or `params` is called, as both
// dereference it.
struct Host final : kelplugin::HostContext {
    std::shared_ptr<kelplugin::KelParams> p;
    void begin(std::uint32_t) override {}
    void set(std::uint32_t, double) override {}
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
    double normalized(std::uint32_t id) const override { return p->get_normalized(id).value_or(0); }
    bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
    kelplugin::KelParams& params() const override { return *p; }
};

// A fresh instance's editor, run off screen until it stops asking for
// another frame (at most 61 passes); `prepare` sets it up first.
template <class Prepare>
std::pair<kelplugin::editor::Created, kelvane_ui::snapshot::Picture>
run_editor(int width, int height, Host& host, Prepare prepare) {
    host.p = std::make_shared<kelplugin::KelParams>();
    host.p->shared()->window[0].store(static_cast<std::uint32_t>(width));
    host.p->shared()->window[1].store(static_cast<std::uint32_t>(height));
    {
        // What a fresh instance publishes of its default patch.
        kelplugin::Shared& shared = *host.p->shared();
        // Held only to the end of this block, so the editor can take the same lock while it is
        // created and drawn.
        std::lock_guard lock(shared.info.lock);
        shared.info.value =
            kelplugin::PatchInfo("Init", std::nullopt, kelplugin::default_patch(), {});
    }
    auto created = kelplugin::editor::create(host.p);
    prepare(*created.ui);
    kelvane_ui::snapshot::Snapshot snap(static_cast<float>(width), static_cast<float>(height), 1);
    kelvane_ui::snapshot::Picture picture;
    // Passes 0, 1 and 2 run even if no repaint is wanted, so the earliest exit is after the third.
    // Each pass replaces the picture; at the limit the last one is returned, settled or not.
    for (int pass = 0; pass < 61; ++pass) {
        picture = snap.run({}, [&](kelvane_ui::gui::Ui& ui) { created.ui->ui(ui, host); });
        if (pass >= 2 && !snap.wants_repaint())
            break;
    }
    return {std::move(created), std::move(picture)};
}

} // namespace

kel_testing::Capture offscreen_editor(int width, int height) {
    Host host;
    auto [created, picture] = run_editor(width, height, host, [](kelplugin::editor::Window&) {});
    return {static_cast<int>(picture.width), static_cast<int>(picture.height),
            std::move(picture.rgb)};
}

std::optional<KnobSpot> offscreen_knob(int width, int height, std::string_view kind,
                                       std::string_view param) {
    namespace canvas = kelplugin::editor::canvas;
    namespace patch = kelplugin::editor::patch;
    Host host;
    auto [created, picture] =
        run_editor(width, height, host, [](kelplugin::editor::Window& w) { w.show_patch = true; });
    const patch::PatchView& view = created.ui->patch_view;
    const auto& area = view.area_rects[0];
    if (!view.patch || !area)
        return std::nullopt;
    // Index 0 here and in `area_rects` pairs with `Area::voice` below; change them together. With
    // an area starting at x = 100 and a scroll of 30, the origin is 100 + 10 - 30 = 80.
    const kelvane_ui::gui::Vec2 origin = area->min + kelvane_ui::gui::Vec2{10, 10} - view.scroll[0];
    const auto layout = patch::layout(*view.patch, rovivev::patch::Area::voice);
    for (const canvas::PlacedPanel& panel :
         canvas::placed_panels(*view.patch, layout, origin, view.zoom)) {
        // A suffix is enough, and the first panel that matches decides: if it lacks the parameter,
        // later ones aren't tried.
        if (!panel.module->kind.ends_with(kind))
            continue;
        const rovivev::spec::Spec* spec = rovivev::manifest::spec(panel.module->kind);
        if (spec == nullptr)
            return std::nullopt;
        for (const patch::PanelKnob& knob : panel.ports.knobs) {
            // The range test comes first because it guards the index into `params`.
            if (knob.param >= spec->params.size() || spec->params[knob.param].name != param)
                continue;
            const kelvane_ui::gui::Rect r = canvas::on_screen(panel, knob.rect, view.zoom);
            return KnobSpot{panel.module->id, knob.param, r.min.x, r.min.y, r.max.x, r.max.y};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kel_host_test
