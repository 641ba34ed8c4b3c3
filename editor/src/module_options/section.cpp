#include "kelplugin/editor/module_options/section.hpp"

namespace kelplugin::editor::module_options {

void option_section(patch::PatchView& view, kelvane_ui::gui::Ui& menu,
                    const rovivev::patch::ModuleInst& module, std::span<const std::uint64_t> views,
                    patch::FrameLists& lists) {
    if (!view.options || view.options->module != module.id) {
        view.options.reset();
        view.options.emplace(Options::make(module, views));
    }
    if (!offers(view.options->entries))
        return;
    menu.separator();
    Pick pick;
    listed(menu, view.options->entries, pick, section_reserved);
    handle_pick(view, pick, lists);
    // After a final pick the options are read again, from the patch as the
    // pick left it, so the menu shows what it did.
    if (pick.final)
        view.options.reset();
}

rovivev::patch::ModuleInst as_shown(const rovivev::patch::Patch& patch,
                                    const rovivev::patch::ModuleInst& module,
                                    std::uint64_t variation) {
    rovivev::patch::ModuleInst shown = module;
    const rovivev::spec::Spec* spec = patch.spec_of(module);
    if (spec != nullptr && spec->params.size() > shown.params.size())
        shown.params.resize(spec->params.size());
    for (std::size_t i = 0; i < shown.params.size(); ++i)
        if (const std::optional<float> v = patch.param(variation, module.id, i))
            shown.params[i] = *v;
    return shown;
}

void handle_pick(patch::PatchView& view, const Pick& pick, patch::FrameLists& lists) {
    if (!view.options)
        return;
    Options& o = *view.options;
    if (o.live()) {
        // A slider let go without a last change still completes the pick, so
        // the module's text reaches the patch.
        if (pick.picked || (pick.final && pick.let_go))
            view.live_choices.send({o.views, o.module, pick.id, pick.value, pick.final});
        return;
    }
    if (pick.picked)
        o.choose(pick.id, pick.value);
    if (!pick.final)
        return;
    OptionChanges changes = o.change();
    if (changes.state)
        lists.actions.push_back(patch::Action::SetText{o.module, std::move(*changes.state)});
    for (const auto& [knob, value] : changes.params)
        lists.turns.push_back({knob, o.module, value});
}

} // namespace kelplugin::editor::module_options
