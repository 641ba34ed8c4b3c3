// The make step: checks the dialog, keeps a saved module in the modules
// folder and queues the action that makes the module.

#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelplugin/folders.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

// The result is a view into the caller's text, so that text must outlive it. Text of whitespace
// alone gives an empty view.
std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool defines(const rovivev::patch::Patch& p, std::string_view name) {
    return std::any_of(p.composites.begin(), p.composites.end(),
                       [&](const auto& d) { return d.name == name; });
}

} // namespace

void PatchView::finish_making(std::uint64_t variation, std::vector<Action>& actions) {
    if (!patch || !making)
        return;
    // This refers into `making`, so nothing may use it once `making` is reset.
    Making& m = *making;
    const std::optional<std::filesystem::path> dir = settings::modules_dir();
    if (m.save_module) {
        const std::string n(trimmed(m.name));
        // A problem found before the action is queued goes into the dialog and returns with
        // `making` still set, so the dialog stays open with what was entered.
        if (std::optional<std::string> problem = save_name_problem(n, patch->composites, folder)) {
            m.problem = std::move(problem);
            return;
        }
        // A category index past the end falls back to the last group.
        const std::string_view category = groups[std::min(m.category, groups.size() - 1)].key;
        rovivev::composite::CompositeDef def =
            patch->define_named(n, category, m.ids, m.shown(), variation);
        if (std::optional<std::string> problem = named_twice(def)) {
            m.problem = std::move(problem);
            return;
        }
        if (dir) {
            bool clash = false;
            // A clash with an existing file stops the make, so another name can be picked. Any
            // other write error only sets the status, and the module is still made in the patch.
            if (std::optional<std::string> error =
                    write_new_module(*dir, n, def.to_json(), clash)) {
                if (clash) {
                    m.problem = "Your modules folder has a module named " + n + " already.";
                    // Marks the folder list as unread, since the clash shows it holds a name the
                    // check above did not know.
                    folder_read.reset();
                    return;
                }
                status =
                    Status{"Made, but not kept in your modules folder: " + *error, std::nullopt};
            }
        }
        // The ids are copied out of the dialog here, so this must come before the reset below.
        actions.push_back(Action(Action::MakeModule{m.ids, std::move(def)}));
        making.reset();
        folder_read.reset();
        return;
    }
    // Without saving, the name is picked here: with "Group" and "Group 2" already defined, the
    // loop stops at "Group 3".
    std::string name = "Group";
    for (int k = 2; defines(*patch, name); ++k)
        name = "Group " + std::to_string(k);
    rovivev::composite::CompositeDef def =
        patch->define_named(name, "custom", m.ids, m.shown(), variation);
    if (std::optional<std::string> problem = named_twice(def)) {
        m.problem = std::move(problem);
        return;
    }
    actions.push_back(Action(Action::MakeModule{m.ids, std::move(def)}));
    making.reset();
}

} // namespace kelplugin::editor::patch
