// The view's own state: zoom, the variation it shows, the modules shortcuts act
// on, and the MIDI-learn prompt.

#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/patch_info.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

// Keeps the point at the middle of each area in place while the scale changes. With an area 800
// wide, scroll 100 and zoom going from 1 to 1.25, the new scroll is (100 + 400) * 1.25 - 400 =
// 225. The ratio needs the old zoom, so zoom is stored last.
void PatchView::zoom_to(float z) {
    // A NaN zoom request keeps the zoom.
    const float next = std::isnan(z) ? zoom : std::clamp(z, min_zoom, max_zoom);
    const float r = next / zoom;
    for (std::size_t a = 0; a < area_rects.size(); ++a) {
        if (!area_rects[a])
            continue;
        const kelvane_ui::gui::Vec2 h = area_rects[a]->size() / 2;
        scroll[a] = (scroll[a] + h) * r - h;
    }
    zoom = next;
}

// The host counts from 1 and the result from 0, so 3.0 gives 2; NaN and values below 1 give 0.
std::uint64_t PatchView::variation_shown(double host_variation) const {
    if (!patch)
        return 0;
    const double v = std::max(std::isnan(host_variation) ? 1.0 : host_variation, 1.0) - 1.0;
    // The cap comes before the cast because converting a double too large for the integer type is
    // undefined.
    const auto index = static_cast<std::uint64_t>(std::min(v, 1e18));
    if (patch->variations.empty() || index < patch->variations.size())
        return index;
    return patch->active_variation;
}

// A focused module outside the selection is acted on alone, and without focus a selection counts
// for nothing.
std::vector<std::uint32_t> PatchView::chosen() const {
    if (!focused || !patch)
        return {};
    if (std::find(selection.begin(), selection.end(), *focused) != selection.end())
        return selection;
    return {*focused};
}

std::optional<std::string> PatchView::learning_text() const {
    if (!learning || !patch)
        return std::nullopt;
    std::string name;
    if (const auto* knob = learning->as_module()) {
        const rovivev::patch::ModuleInst* m = patch->find(knob->module);
        const rovivev::spec::Spec* spec = m != nullptr ? patch->spec_of(*m) : nullptr;
        if (spec == nullptr || knob->param >= spec->params.size())
            return std::nullopt;
        const std::string shown = m->name.empty() ? std::string(short_name(m->kind)) : m->name;
        name = shown + " · " + std::string(spec->params[knob->param].name);
    } else if (const auto* setting = learning->as_setting()) {
        std::size_t macro = 0;
        // Macros lie in two settings blocks of eight: block 1 holds indices 0 to 7 and block 8
        // holds 8 to 15, so block 8 with param 3 is index 11. Other settings get no prompt.
        if (setting->block == 1 && setting->param < 8)
            macro = setting->param;
        else if (setting->block == 8 && setting->param < 8)
            macro = setting->param + 8u;
        else
            return std::nullopt;
        name = kelplugin::macro_names(*patch)[macro];
    }
    return "MIDI learn: move a controller for " + name + " · Esc: stop";
}

} // namespace kelplugin::editor::patch
