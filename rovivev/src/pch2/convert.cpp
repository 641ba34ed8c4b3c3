// A file's record as a patch of legacy modules.

#include "rovivev/pch2/pch2.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace rovivev::pch2 {

namespace {

using patch::ParamRef;

// Files before this version store on/off knobs inverted (0 is on).
constexpr std::uint8_t on_off_version = 19;

std::string area_text(std::uint8_t location, std::uint8_t index) {
    return "area " + std::to_string(location) + ", id " + std::to_string(index);
}

// The by_place_ table has room for two locations of 256 indexes, so a location must pass this test
// before it is used to index the table.
bool module_location(std::uint8_t location) {
    return location == fx_location || location == voice_location;
}

// The patch id of a module of the file.
std::uint32_t id_of(std::uint8_t location, std::uint8_t index) {
    // Indexes repeat between the two areas, so fx modules are moved up by 256 to keep patch ids
    // distinct: index 5 becomes 5 in the voice area and 261 in the fx area.
    return location == fx_location ? std::uint32_t{index} + 256 : std::uint32_t{index};
}

// Builds one patch from one file record. It holds a reference to the record and pointers to its
// modules, so the record must stay alive and unchanged until run() returns.
class Converter {
public:
    Converter(const Pch2& file, std::string_view name) : file_(file) {
        patch_.name = std::string(name);
        // A file without variations is treated as having one, and a selected variation outside the
        // count falls back to 0.
        const std::uint64_t count = std::max<std::uint64_t>(file.variations, 1);
        active_ = file.variation < count ? file.variation : 0;
    }

    // modules() has to come first: it fills kept_ and by_place_, which variations() and morphs()
    // read. The steps also append to warnings_ in this order. The result is moved out of the
    // members, which is why run() can only be called on an rvalue and serves one conversion.
    Converted run() && {
        modules();
        cables();
        variations();
        morphs();
        assignments();
        patch_.active_variation = active_;
        patch_.notes = file_.notes;
        patch_.type = std::string(category_name(file_.category));
        // The file stores one voice less than the patch means, so 0 becomes 1. Capping at 254
        // before adding keeps a stored 255 from wrapping to 0 in the byte; it becomes 255.
        patch_.voices = static_cast<std::uint8_t>(std::min(file_.voices, std::uint8_t{254}) + 1);
        patch_.voice_mode = file_.mono_poly == 1   ? patch::VoiceMode::mono
                            : file_.mono_poly == 2 ? patch::VoiceMode::legato
                                                   : patch::VoiceMode::poly;
        return {std::move(patch_), std::move(warnings_)};
    }

private:
    const Pch2& file_;
    std::uint64_t active_ = 0;
    patch::Patch patch_;
    std::vector<std::string> warnings_;
    // The file's modules that became patch modules, in order.
    std::vector<const Pch2Module*> kept_;
    // The first module at each location and index, at location * 256 + index; null where the file
    // has none.
    std::array<const Pch2Module*, 2 * 256> by_place_{};

    const Pch2Module* find(std::uint8_t location, std::uint8_t index) const {
        return module_location(location) ? by_place_[location * 256u + index] : nullptr;
    }

    // A stored value as the module takes it: on/off knobs of older files flip.
    float value(const Pch2Module& m, std::size_t k, std::uint8_t stored) const {
        // Only the parameter that the type's row marks as its on/off knob is flipped: below
        // version 19 a stored 0 becomes 1 and anything else becomes 0. Unknown types have no such
        // row, so their values pass through unchanged.
        if (file_.version < on_off_version)
            if (auto found = g2types::g2_type(m.type_id))
                if (found->row.has_on && found->row.on_param == k)
                    return stored == 0 ? 1.0f : 0.0f;
        return static_cast<float>(stored);
    }

    void modules() {
        for (const Pch2Module& m : file_.modules) {
            if (!module_location(m.location)) {
                warnings_.push_back("module of type " + std::to_string(m.type_id) + " (" +
                                    area_text(m.location, m.index) + ") is in no area; dropped");
                continue;
            }
            // A reference to the table slot, so that the assignment below claims the place. The
            // first module with an id wins; keeping a second one would give two patch modules the
            // same id and make cables and assignments ambiguous.
            const Pch2Module*& place = by_place_[m.location * 256u + m.index];
            if (place != nullptr) {
                warnings_.push_back("module of type " + std::to_string(m.type_id) + " (" +
                                    area_text(m.location, m.index) + ") repeats an id; dropped");
                continue;
            }
            place = &m;
            kept_.push_back(&m);
            patch_.modules.push_back(module(m));
        }
    }

    // An unknown type does not stop the conversion: the module is kept under a made-up kind such
    // as "Type200", with a warning. The instance carries the values of the active variation only;
    // variations() adds those of all of them.
    patch::ModuleInst module(const Pch2Module& m) {
        patch::ModuleInst inst;
        if (auto found = g2types::g2_type(m.type_id)) {
            const g2types::G2Type& row = found->row;
            inst.kind = std::string(row.name);
            // The first list stands for all, since read_values() gives every variation of a module
            // the same number of values. Modes must match the type's row exactly, while parameters
            // are reported only when there are more than the row has. A mismatch only warns, and
            // the stored data is still used.
            const std::size_t values = m.params.empty() ? 0 : m.params.front().size();
            if (m.modes.size() != row.modes || values > row.params)
                warnings_.push_back(inst.kind + " (" + area_text(m.location, m.index) +
                                    "): " + std::to_string(values) + " params / " +
                                    std::to_string(m.modes.size()) + " modes, type has " +
                                    std::to_string(row.params) + " / " + std::to_string(row.modes));
        } else {
            inst.kind = "Type" + std::to_string(m.type_id);
            warnings_.push_back("unknown legacy module type " + std::to_string(m.type_id) + " (" +
                                area_text(m.location, m.index) + ")");
        }
        inst.id = id_of(m.location, m.index);
        inst.type_id = m.type_id;
        inst.area = m.location == fx_location ? patch::Area::fx : patch::Area::voice;
        inst.name = m.name;
        inst.pos = std::array<std::uint8_t, 2>{m.column, m.row};
        // A module that got no values from the file has no lists, and its parameters stay empty.
        if (active_ < m.params.size()) {
            const auto& stored = m.params[active_];
            for (std::size_t k = 0; k < stored.size(); ++k)
                inst.params.push_back(value(m, k, stored[k]));
        }
        inst.modes = m.modes;
        return inst;
    }

    // Whether a reference into `location` can name a module; warns when not.
    bool reaches_modules(std::uint8_t location, std::string_view what) {
        if (module_location(location))
            return true;
        warnings_.push_back(std::string(what) + " in area " + std::to_string(location) +
                            " names no module; dropped");
        return false;
    }

    void cables() {
        for (const Pch2Cable& c : file_.cables) {
            if (!reaches_modules(c.location, "cable"))
                continue;
            patch::CableSpec cable;
            // Both ends lie in the cable's one area and go through id_of(), so they match the ids
            // that modules() gave out.
            cable.from = id_of(c.location, c.from);
            cable.from_port = c.from_port;
            cable.to = id_of(c.location, c.to);
            cable.to_port = c.to_port;
            cable.from_input = c.from_input;
            cable.color = c.color;
            patch_.cables.push_back(cable);
        }
    }

    // Builds one patch variation for each variation of the file, with module values, morph ranges,
    // dials and settings. A file with none yields an empty list, even though the active variation
    // is then 0.
    void variations() {
        // Morph targets outside the areas are reported once, here.
        std::vector<bool> usable;
        usable.reserve(file_.morphs.size());
        for (const Pch2Morph& m : file_.morphs)
            usable.push_back(reaches_modules(m.target.location, "morph"));

        for (std::uint64_t v = 0; v < file_.variations; ++v) {
            patch::Variation var;
            for (const Pch2Module* m : kept_) {
                // Modules may hold fewer lists than the file's largest variation count; such a
                // module adds nothing to this variation.
                if (v >= m->params.size())
                    continue;
                const auto& stored = m->params[v];
                for (std::size_t k = 0; k < stored.size(); ++k)
                    var.params.push_back(
                        {id_of(m->location, m->index), k, value(*m, k, stored[k])});
            }
            for (std::size_t i = 0; i < file_.morphs.size(); ++i) {
                const Pch2Morph& m = file_.morphs[i];
                if (usable[i] && m.variation == v)
                    var.morphs.push_back({m.morph, id_of(m.target.location, m.target.module),
                                          m.target.param, static_cast<float>(m.range)});
            }
            // The first eight values of settings group 0 are the dial positions, scaled so that
            // 127 becomes 1.0. The values after them in that group are read by patch_settings() as
            // morph modes.
            if (v < file_.settings.variations.size()) {
                const auto& groups = file_.settings.variations[v];
                if (!groups.empty()) {
                    const auto& dials = groups.front();
                    for (std::size_t k = 0; k < std::min<std::size_t>(dials.size(), 8); ++k)
                        var.dials.push_back(static_cast<float>(dials[k]) / 127.0f);
                }
            }
            var.settings = file_.settings.patch_settings(v);
            // Older files store this flag inverted as well, just like the module knobs that
            // value() flips.
            if (file_.version < on_off_version)
                var.settings.active = !var.settings.active;
            patch_.variations.push_back(std::move(var));
        }
    }

    // Lists the active variation's morphs with absolute end points, where variations() keeps the
    // relative range. A stored value of 100 with range -30 gives 100 and 70, so the second end can
    // be the lower one.
    void morphs() {
        for (const Pch2Morph& m : file_.morphs) {
            if (m.variation != active_)
                continue;
            // This is also null for a location outside the areas. Nothing is reported here,
            // because variations() has already warned about those targets.
            const Pch2Module* target = find(m.target.location, m.target.module);
            if (target == nullptr || active_ >= target->params.size())
                continue;
            const auto& stored = target->params[active_];
            if (m.target.param >= stored.size())
                continue;
            const float min = static_cast<float>(stored[m.target.param]);
            patch_.morphs.push_back({m.morph, id_of(m.target.location, m.target.module),
                                     m.target.param, min, min + static_cast<float>(m.range)});
        }
    }

    std::optional<ParamRef> target(const Pch2Target& t, std::string_view what) {
        // Settings targets are taken out before the area test, which accepts only fx and voice.
        // Their module number is passed on as it is, without the shift of id_of().
        if (t.location == settings_location)
            return ParamRef::setting(t.module, t.param);
        if (!reaches_modules(t.location, what))
            return std::nullopt;
        return ParamRef::module(id_of(t.location, t.module), t.param);
    }

    // An assignment whose target names no module area is left out, and target() has then already
    // added the warning.
    void assignments() {
        for (const Pch2Knob& k : file_.knobs)
            if (auto t = target(k.target, "knob assignment"))
                patch_.knobs.push_back({k.knob, *t});
        for (const Pch2Ctrl& c : file_.controllers)
            if (auto t = target(c.target, "controller assignment"))
                patch_.controllers.push_back({c.cc, *t});
        for (const Pch2Label& l : file_.labels)
            if (auto t = target(l.target, "label"))
                patch_.labels.push_back({*t, l.texts});
    }
};

} // namespace

Converted Pch2::to_patch(std::string_view name) const {
    return Converter(*this, name).run();
}

} // namespace rovivev::pch2
