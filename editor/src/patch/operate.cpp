/*
 * Carries out one edit action on a working copy of the patch and reports what came of it.
 * `operate` visits the action with an `Operation`, whose overload for that kind changes the patch
 * and fills in the outcome. Handlers may move data out of the action, so it can be carried out
 * only once. Cable amounts are also pushed to the shared queue as they are stored. `wants_rebuild`
 * is a separate question and must be asked of the patch as it was before the change.
 */
#include "operate.hpp"

#include "kelplugin/editor/patch/cables.hpp"
#include "kelplugin/editor/patch/grid.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/modules_folder.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include <algorithm>
#include <type_traits>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

constexpr std::string_view missing_parts =
    "a module it's made of isn't here (a scripted one not loaded?)";

// The longest name a module keeps, in characters.
constexpr std::size_t name_chars = 16;

// Counts characters by their first bytes, as UTF-8 continuation bytes have the form 10xxxxxx, and
// cuts where character n + 1 begins. With n = 1, "éa" gives the two bytes of "é", so no character
// is split. Text of n characters or fewer comes back whole.
std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == n)
            return std::string(text.substr(0, i));
    return std::string(text);
}

// Adds a module of the spec under the base name and pushes the modules it
// overlaps down.
std::uint32_t add(Patch& p, const rovivev::spec::Spec& spec, Area area, Cell place,
                  std::string_view base) {
    std::uint32_t id = p.add_module(spec, area, place.x, place.row, base);
    insert(p, id, place.x, place.row);
    return id;
}

// The spec of a definition the patch adopted, and its kind; none when the
// definition or its spec is missing (the patch's unused definitions are then
// dropped again).
const rovivev::spec::Spec* adopted_spec(Patch& p, rovivev::composite::CompositeDef def) {
    // The definition is looked up again by the kind that `adopt` returns, not by its own name. The
    // argument is moved away here, so callers take the title from it first.
    std::string kind = p.adopt(std::move(def));
    const rovivev::composite::CompositeDef* found = p.composite(kind);
    const rovivev::spec::Spec* spec = found != nullptr ? found->spec() : nullptr;
    if (spec == nullptr)
        p.prune_composites();
    return spec;
}

// Sends an amount only if there is a live edit for it. The callers ignore the result, since the
// patch holds the amount either way.
bool push(Shared& shared, const std::optional<AmountEdit>& edit) {
    return edit && shared.amounts.push(*edit);
}

// Has an overload for each action kind, also for those it does nothing with, because `std::visit`
// won't compile without one. The patch is held by reference and changed in place.
struct Operation {
    Patch& p;
    std::uint64_t variation;
    Shared& shared;
    Outcome out;

    void operator()(Action::Add& a) {
        if (a.spec == nullptr)
            return;
        std::uint32_t id = add(p, *a.spec, a.area, a.place, spec_title(*a.spec));
        out.edit = true;
        out.focused = id;
        out.close_add_menu = true;
    }
    void operator()(Action::AddComposite& a) {
        std::string title = rovivev::composite::instance_title(a.definition.name);
        const rovivev::spec::Spec* spec = adopted_spec(p, std::move(a.definition));
        if (spec == nullptr) {
            out.message = std::string(missing_parts);
            return;
        }
        std::uint32_t id = add(p, *spec, a.area, a.place, title);
        out.edit = true;
        out.selection = std::vector{id};
        out.focused = id;
        out.close_add_menu = true;
    }
    // The id must be in the patch, as the module is used without a check; both callers test it
    // first.
    void swap(std::uint32_t id, const rovivev::spec::Spec& spec, std::string title) {
        const ModuleInst* m = p.find(id);
        std::optional<std::string_view> base;
        // Only a module still named by its type passes the new title on as a base name. The view
        // points into `title`, which lives until the call is done.
        if (named_by_type(p, *m))
            base = title;
        // No value means nothing was swapped. Zero dropped cables is still a value, and so an
        // edit.
        out.dropped_cables = p.replace_module(id, spec, base);
        out.edit = out.dropped_cables.has_value();
    }
    void operator()(Action::Swap& a) {
        if (a.spec != nullptr && p.find(a.module) != nullptr)
            swap(a.module, *a.spec, spec_title(*a.spec));
    }
    void operator()(Action::SwapForComposite& a) {
        if (p.find(a.module) == nullptr)
            return;
        std::string title = rovivev::composite::instance_title(a.definition.name);
        const rovivev::spec::Spec* spec = adopted_spec(p, std::move(a.definition));
        if (spec == nullptr) {
            out.message = std::string(missing_parts);
            return;
        }
        swap(a.module, *spec, std::move(title));
    }
    void operator()(Action::Delete& a) {
        // The removal stands before the `||`: the other way round, the first success would skip
        // all later removals.
        for (std::uint32_t id : a.modules)
            out.edit = p.remove_module(id) || out.edit;
    }
    void operator()(Action::MakeModule& a) {
        auto made = p.group(std::move(a.definition), a.modules);
        if (!made) {
            out.message = made.error();
            return;
        }
        out.edit = true;
        out.selection = std::vector{*made};
        out.focused = *made;
    }
    void operator()(Action::TakeApart& a) {
        if (auto ids = p.take_apart(a.module)) {
            out.edit = true;
            // An outer value with nothing inside means the focus is to be cleared; leaving
            // `focused` unset would mean it stays as it is.
            out.focused = std::optional<std::uint32_t>();
            out.selection = std::move(*ids);
        }
    }
    void operator()(Action::Arrange&) {}
    void operator()(Action::CompositePanel& a) {
        out.edit = p.set_composite_panel(a.kind, std::move(a.layout));
        // The file is written only once the patch has taken the layout, so the definition found
        // here already has the new panel.
        if (out.edit)
            if (const auto* def = rovivev::composite::find(p.composites, a.kind))
                keep_panel_in_folder(*def);
    }
    void operator()(Action::OntoMacro& a) {
        const ModuleInst* m = p.find(a.module);
        const rovivev::spec::Spec* spec = m != nullptr ? p.spec_of(*m) : nullptr;
        if (spec == nullptr || a.knob >= spec->params.size())
            return;
        std::optional<float> value = p.param(p.active_variation, a.module, a.knob);
        if (!value)
            return;
        float min = spec->params[a.knob].min;
        float max = spec->params[a.knob].max;
        // Takes the signed distance to the farther end of the knob. In a range of 0 to 1, a value
        // of 0.25 gives 0.75 and a value of 0.75 gives -0.75; the exact middle goes down, to -0.5.
        float range = *value - min < max - *value ? max - *value : min - *value;
        out.edit = p.add_morph(a.module, a.knob, a.macro, range);
    }
    void operator()(Action::RemoveMorph& a) {
        out.edit = p.remove_morph(a.module, a.knob, a.macro);
    }
    // Morph ranges: the patch model reports a matched morph, so an unchanged
    // range is told apart by comparing.
    bool ranges_changed(const std::vector<rovivev::patch::MorphSpec>& morphs,
                        const std::vector<rovivev::patch::Variation>& variations) const {
        // Compares the patch with copies, which the caller must take before it sets the range.
        return morphs != p.morphs || variations != p.variations;
    }
    void operator()(Action::MorphRange& a) {
        auto morphs = p.morphs;
        auto variations = p.variations;
        out.edit = p.set_morph_range(variation, a.module, a.knob, a.macro, a.range) &&
                   ranges_changed(morphs, variations);
    }
    void operator()(Action::MacroRange& a) {
        auto spans = p.morphs_of(variation, a.module, a.knob);
        // Looks for this macro among the morphs the knob has in the shown variation. If it is
        // there its range is changed, otherwise a morph is added with the range asked for.
        bool moved = std::any_of(spans.begin(), spans.end(),
                                 [&](const auto& s) { return s.knob == a.macro; });
        if (!moved) {
            out.edit = p.add_morph(a.module, a.knob, a.macro, a.range);
            return;
        }
        auto morphs = p.morphs;
        auto variations = p.variations;
        out.edit = p.set_morph_range(variation, a.module, a.knob, a.macro, a.range) &&
                   ranges_changed(morphs, variations);
    }
    void operator()(Action::MacroName& a) { out.edit = p.set_macro_name(a.macro, a.name); }
    void operator()(Action::Rename& a) {
        const ModuleInst* m = p.find(a.module);
        if (m != nullptr)
            out.edit =
                p.rename_module(a.module, first_chars(a.name, name_chars), type_title(p, *m));
    }
    void operator()(Action::SetText& a) { out.edit = p.set_text(a.module, std::move(a.text)); }
    void operator()(Action::SetTextLive& a) {
        out.edit = p.set_text(a.module, std::move(a.text));
        if (out.edit)
            out.follow = a.module;
    }
    void operator()(Action::LearnTarget&) {}
    void operator()(Action::Learn& a) { out.edit = p.learn(a.controller, a.target); }
    void operator()(Action::Forget& a) { out.edit = p.forget(a.target); }
    void operator()(Action::Paste& a) {
        Cell place = a.place;
        // Only the row is adjusted to make room for the block; the column stays as asked.
        place.row = free_block(p, a.clip, a.area, place);
        std::vector<std::uint32_t> ids = p.paste(a.clip, a.area, place.x, place.row);
        // Pasted modules that are named by their type are renamed with the type title as it reads
        // in this patch. Names given by hand are left alone.
        for (std::uint32_t id : ids)
            if (const ModuleInst* m = p.find(id); m != nullptr && named_by_type(p, *m))
                p.rename_module(id, "", type_title(p, *m));
        // Edit and focus are read from the ids before the next lines move them into the selection.
        out.edit = !ids.empty();
        out.focused = ids.empty() ? std::nullopt : std::optional(ids.front());
        out.selection = std::move(ids);
        out.current_area = a.area;
    }
    void operator()(Action::CopyVariation& a) { out.edit = p.copy_variation(a.from, a.to); }
    void operator()(Action::VoiceSettings& a) {
        auto before = std::pair(p.voice_mode, p.voices);
        p.voice_mode = a.mode;
        // The other modes keep the count already stored, so a patch set to 4 voices still has 4
        // after leaving poly and coming back to look. A count is taken in any mode if none is
        // stored yet.
        if (a.mode == rovivev::patch::VoiceMode::poly || !p.voices)
            p.voices = a.count;
        out.edit = before != std::pair(p.voice_mode, p.voices);
    }
    void operator()(Action::Move& a) {
        const ModuleInst* m = p.find(a.module);
        if (m == nullptr)
            return;
        // Holds copies of the position, because `insert` changes it. The module is looked up again
        // afterwards, as the old pointer may no longer hold. A drop onto the same place is then no
        // edit.
        auto before = std::pair(m->pos, m->x);
        insert(p, a.module, a.place.x, a.place.row);
        m = p.find(a.module);
        out.edit = before != std::pair(m->pos, m->x);
    }
    void operator()(Action::Splice& a) {
        insert(p, a.module, a.place.x, a.place.row);
        out.edit = p.splice(a.module, a.after);
    }
    void operator()(Action::MoveGroup& a) { out.edit = move_group(p, a.modules, a.place); }
    void operator()(Action::Connect& a) {
        auto made = p.connect(a.cable);
        if (!made)
            out.message = std::string(made.error());
        out.edit = made.ok();
    }
    void operator()(Action::MoveCable& a) {
        // The amount at the target jack must be read before the cable gets there. The moved cable
        // takes it over if there was one.
        std::optional<float> amount = attenuator(p.cables, a.module, a.to, true, a.cable);
        auto moved = p.move_cable(a.cable, a.module, a.to);
        // There are three results: an error, which gives a message; false, where nothing moved;
        // and true, where the cable has its new end.
        if (!moved) {
            out.message = std::string(moved.error());
            return;
        }
        if (!*moved)
            return;
        if (amount)
            p.set_amount(a.cable, *amount);
        out.edit = true;
        out.moved_cable = a.cable;
    }
    void operator()(Action::Amount& a) {
        if (a.cable >= p.cables.size())
            return;
        float old = p.cables[a.cable].amount;
        bool stored = p.set_amount(a.cable, a.amount);
        push(shared, live_amount(p, a.cable, a.amount));
        // The old amount is compared with the clamped one, so asking for more than the limit when
        // the cable is already at the limit is no edit.
        out.edit = stored && old != clamp_amount(a.amount);
    }
    void operator()(Action::SharedAmount& a) {
        // The amount goes to each cable that shares with this one, and a change in any of them
        // makes it an edit.
        for (std::uint64_t i : sharing(p.cables, a.cable)) {
            float old = p.cables[i].amount;
            p.set_amount(i, a.amount);
            push(shared, live_amount(p, i, a.amount));
            out.edit = out.edit || old != p.cables[i].amount;
        }
    }
    void operator()(Action::RemoveCables& a) {
        std::vector<std::uint64_t> gone = std::move(a.cables);
        // Cables are erased from the highest index down, since each removal shifts those after it.
        // For {3, 1, 3}, the duplicate goes first, then cable 3, then cable 1; starting with 1
        // would turn 3 into 2. An index past the end is skipped.
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        for (auto it = gone.rbegin(); it != gone.rend(); ++it)
            if (*it < p.cables.size()) {
                p.cables.erase(p.cables.begin() + static_cast<std::ptrdiff_t>(*it));
                out.edit = true;
            }
    }
    void operator()(Action::SetMode& a) {
        const ModuleInst* m = p.find(a.module);
        if (m == nullptr)
            return;
        // A copy of the modes tells a real change from a value set again, and it stays valid
        // whatever `set_mode` does to the module.
        std::vector<std::uint8_t> before = m->modes;
        out.edit = p.set_mode(a.module, a.mode, a.value) && p.find(a.module)->modes != before;
    }
    void operator()(Action::TableFile& a) {
        // Knob 4 of the wavetable module picks the table; 9, after the nine
        // built-in banks, plays the file.
        constexpr std::uint64_t table_knob = 4;
        constexpr float file_table = 9.0f;
        // The old value is read before the knob is set. File and knob are then set in separate
        // statements, so a file that didn't change can't keep the knob from being set.
        std::optional<float> old = p.param(a.variation, a.module, table_knob);
        bool file = p.set_file(a.module, std::move(a.file));
        bool knob = p.set_param(a.variation, a.module, table_knob, file_table) &&
                    old != std::optional(file_table);
        out.edit = file || knob;
    }
    void operator()(Action::SetFile& a) { out.edit = p.set_file(a.module, std::move(a.file)); }
    void operator()(Action::Undo&) {}
    void operator()(Action::Redo&) {}
};

// Whether every cable of the list can take its amount live.
bool all_live(const Patch& p, const std::vector<std::uint64_t>& cables) {
    // Only whether there is a live edit matters, so the amount of 0 is just a probe. An empty list
    // counts as live.
    return std::all_of(cables.begin(), cables.end(),
                       [&](std::uint64_t i) { return live_amount(p, i, 0.0f).has_value(); });
}

} // namespace

Outcome operate(Patch& next, Action::Kind& kind, std::uint64_t variation, Shared& shared) {
    Operation op{next, variation, shared, {}};
    // The operation is a named object, so the outcome filled in during the visit can be read from
    // it afterwards.
    std::visit(op, kind);
    return std::move(op.out);
}

bool wants_rebuild(const Patch& patch, const Action::Kind& kind) {
    return std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            // These kinds keep the engine as it is. A kind not named in this chain falls to the
            // last branch and asks for a rebuild, so a new action gets one by default.
            if constexpr (std::is_same_v<T, Action::CompositePanel> ||
                          std::is_same_v<T, Action::MacroName> ||
                          std::is_same_v<T, Action::Rename> ||
                          std::is_same_v<T, Action::SetTextLive> ||
                          std::is_same_v<T, Action::Move> || std::is_same_v<T, Action::MoveGroup>)
                return false;
            else if constexpr (std::is_same_v<T, Action::Amount>)
                return !live_amount(patch, a.cable, a.amount).has_value();
            else if constexpr (std::is_same_v<T, Action::SharedAmount>)
                return !all_live(patch, sharing(patch.cables, a.cable));
            else
                return true;
        },
        kind);
}

} // namespace kelplugin::editor::patch
