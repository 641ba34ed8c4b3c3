/*
 * Builds the option menu of one module and works out what a choice in it changed. When the first
 * view belongs to a live library, make() takes the entries from it and creates no face. Otherwise
 * it sets up a separate face from the module's values, which choose() acts on and change()
 * compares with the readings make() kept.
 */
#include "kelplugin/editor/module_options/options.hpp"

#include "native_host/native.hpp"

namespace kelplugin::editor::module_options {

std::optional<std::vector<MenuEntry>> live_menu(std::uint64_t view) {
    std::optional<std::vector<MenuEntry>> out;
    native_host::with_view(view, native_host::Wait::no, [&](const native_host::Instance& i) {
        if (i.library().live)
            out = trimmed(i.menu());
    });
    return out;
}

Options Options::make(const rovivev::patch::ModuleInst& module,
                      std::span<const std::uint64_t> views) {
    Options o;
    o.module = module.id;
    if (!views.empty()) {
        if (auto menu = live_menu(views.front())) {
            o.views.assign(views.begin(), views.end());
            o.entries = std::move(*menu);
            return o;
        }
    }
    const std::shared_ptr<native_host::Native> kind = native_host::native(module.kind);
    if (!kind)
        return o;
    std::optional<native_host::Face> made = native_host::face(module.kind, face_rate);
    if (!made)
        return o;
    const native_host::Face& f = o.face.emplace(std::move(*made));
    const std::size_t knobs = kind->spec().params.size();
    const std::size_t count = knobs > 0 ? knobs : module.params.size();
    // Bounded by both lists: with 4 knobs in the spec and 6 stored values, 0 to 3 are set; with no
    // knobs in the spec, all 6 are.
    for (std::size_t i = 0; i < count && i < module.params.size(); ++i)
        f.set_param(i, module.params[i]);
    if (module.text)
        f.set_state(*module.text);
    // The baseline is read back from the face after setting it, so values the face itself adjusted
    // don't count as changes later.
    o.state = f.state();
    o.params = f.params();
    o.entries = trimmed(f.menu());
    return o;
}

void Options::choose(std::uint32_t id, float value) {
    if (!face)
        return;
    face->choose(id, value);
    entries = trimmed(face->menu());
}

OptionChanges Options::change() const {
    OptionChanges out;
    if (!face)
        return out;
    // A face that now gives no state reports no text change, even if the baseline had one.
    if (auto now = face->state(); now && (!state || *state != *now))
        out.state = std::move(now);
    std::vector<std::optional<float>> now;
    now.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        now.push_back(face->param(i));
    out.params = changed_knobs(params, now);
    return out;
}

} // namespace kelplugin::editor::module_options
