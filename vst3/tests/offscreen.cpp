/*
 * Runs the plug-in's editor without a window and reads pictures and knob positions from it. The
 * Impl constructor fills a parameter object with a window size and a patch, then creates the
 * editor on that object. From then on each frame runs the editor's UI once through the snapshot
 * renderer and keeps the resulting picture. Both free functions settle a temporary editor before
 * they read from it, since its content and geometry come out of the frames.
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

struct Host final : kelplugin::HostContext {
    std::shared_ptr<kelplugin::KelParams> p;
    void begin(std::uint32_t) override {}
    void set(std::uint32_t, double) override {}
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
    // Reads the live parameters, with 0 for an id that has no value there.
    double normalized(std::uint32_t id) const override { return p->get_normalized(id).value_or(0); }
    bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
    kelplugin::KelParams& params() const override { return *p; }
};

} // namespace

struct OffscreenEditor::Impl {
    Host host;
    kelplugin::editor::Created created;
    kelvane_ui::snapshot::Snapshot snap;
    kelvane_ui::snapshot::Picture picture;

    // The size, the name and the patch go into the shared state before create receives it, so the
    // first frame already has them. The patch info and the published patch each have a lock of
    // their own, taken one after the other.
    Impl(int width, int height, const rovivev::patch::Patch& patch, const char* name)
        : snap(static_cast<float>(width), static_cast<float>(height), 1) {
        host.p = std::make_shared<kelplugin::KelParams>();
        host.p->shared()->window[0].store(static_cast<std::uint32_t>(width));
        host.p->shared()->window[1].store(static_cast<std::uint32_t>(height));
        {
            kelplugin::Shared& shared = *host.p->shared();
            std::lock_guard lock(shared.info.lock);
            shared.info.value = kelplugin::PatchInfo(name, std::nullopt, patch, {});
        }
        {
            kelplugin::Shared& shared = *host.p->shared();
            std::lock_guard lock(shared.published.lock);
            shared.published.value = {1, std::make_shared<const rovivev::patch::Patch>(patch)};
        }
        created = kelplugin::editor::create(host.p);
    }
    void frame(std::vector<kelvane_ui::gui::Event> events) {
        picture =
            snap.run(std::move(events), [&](kelvane_ui::gui::Ui& ui) { created.ui->ui(ui, host); });
    }
    void settle() {
        // At least three frames run, because the repaint request is first consulted at pass 2. An
        // editor that is idle from the start stops there; one that keeps asking stops after pass
        // 60, the 61st frame.
        for (int pass = 0; pass < 61; ++pass) {
            frame({});
            if (pass >= 2 && !snap.wants_repaint())
                break;
        }
    }
};

OffscreenEditor::OffscreenEditor(int width, int height, const rovivev::patch::Patch& patch,
                                 const char* name)
    : impl_(std::make_unique<Impl>(width, height, patch, name)) {}
OffscreenEditor::~OffscreenEditor() = default;

void OffscreenEditor::settle() {
    impl_->settle();
}
void OffscreenEditor::frame(std::vector<kelvane_ui::gui::Event> events) {
    impl_->frame(std::move(events));
}
kelplugin::editor::Window& OffscreenEditor::window() {
    return *impl_->created.ui;
}

kel_testing::Capture OffscreenEditor::picture() const {
    const auto& p = impl_->picture;
    return {static_cast<int>(p.width), static_cast<int>(p.height), p.rgb};
}

kel_testing::Capture offscreen_editor(int width, int height) {
    // What a fresh instance publishes of its default patch.
    OffscreenEditor editor(width, height, kelplugin::default_patch(), "Init");
    editor.settle();
    return editor.picture();
}

std::optional<KnobSpot> offscreen_knob(int width, int height, std::string_view kind,
                                       std::string_view param) {
    namespace canvas = kelplugin::editor::canvas;
    namespace patch = kelplugin::editor::patch;
    OffscreenEditor editor(width, height, kelplugin::default_patch(), "Init");
    // Set before settling, so that the settled frames are those of the patch view, whose
    // rectangle, scroll and zoom are read below.
    editor.window().show_patch = true;
    editor.settle();
    const patch::PatchView& view = editor.window().patch_view;
    const auto& area = view.area_rects[0];
    if (!view.patch || !area)
        return std::nullopt;
    // Index 0 of the rectangles and scrolls goes with the voice area laid out below. With the
    // area's corner at (200, 50) and a scroll of (0, 30), the origin is (210, 30).
    const kelvane_ui::gui::Vec2 origin = area->min + kelvane_ui::gui::Vec2{10, 10} - view.scroll[0];
    const auto layout = patch::layout(*view.patch, rovivev::patch::Area::voice);
    for (const canvas::PlacedPanel& panel :
         canvas::placed_panels(*view.patch, layout, origin, view.zoom)) {
        if (!panel.module->kind.ends_with(kind))
            continue;
        const rovivev::spec::Spec* spec = rovivev::manifest::spec(panel.module->kind);
        if (spec == nullptr)
            return std::nullopt;
        for (const patch::PanelKnob& knob : panel.ports.knobs) {
            if (knob.param >= spec->params.size() || spec->params[knob.param].name != param)
                continue;
            const kelvane_ui::gui::Rect r = canvas::on_screen(panel, knob.rect, view.zoom);
            return KnobSpot{panel.module->id, knob.param, r.min.x, r.min.y, r.max.x, r.max.y};
        }
        // The first panel with a matching kind decides the result: a later one isn't searched for
        // the knob.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kel_host_test
