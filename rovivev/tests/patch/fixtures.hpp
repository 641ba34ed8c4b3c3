/*
 * Supplies a small set of module specs and a catalogue over them, so that tests run against known
 * ports, knobs and modes. Short builder functions make the parts, a container owns them and hands
 * out specs that refer to its storage, and the catalogue answers lookups from that container.
 * Standard ties these together: it fills the container first and then installs the catalogue,
 * which stays in force while the object lives. Knob and port positions are part of the contract,
 * since the tests address them by index.
 */
#pragma once

// Fixture module specs put in force through the catalogue seam, so the patch
// tests do not depend on the built-in table.

#include "rovivev/composite/lookup.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

using rovivev::spec::ModeSpec;
using rovivev::spec::ParamSpec;
using rovivev::spec::PortSpec;
using rovivev::spec::Spec;

inline PortSpec port(std::string_view name, std::uint8_t signal = rovivev::spec::audio) {
    PortSpec p;
    p.name = name;
    p.signal = signal;
    return p;
}

inline ParamSpec knob(std::string_view name, float min, float max, float def,
                      rovivev::spec::Scaling scaling = rovivev::spec::Scaling::linear,
                      rovivev::spec::Mapping mapping = rovivev::spec::Mapping::direct()) {
    ParamSpec p;
    p.name = name;
    p.min = min;
    p.max = max;
    p.default_ = def;
    p.scaling = scaling;
    p.mapping = mapping;
    return p;
}

inline ModeSpec mode(std::string_view name, std::uint8_t count, std::uint8_t def = 0) {
    return ModeSpec{name, count, def};
}

// Builds specs whose lists live as long as the builder.
class Specs {
public:
    // Takes the lists by value and moves them into storage owned by this object. The returned
    // reference stays valid when more specs are added.
    const Spec& add(std::string_view kind, std::vector<PortSpec> inputs,
                    std::vector<PortSpec> outputs, std::vector<ParamSpec> params,
                    std::vector<ModeSpec> modes = {}, std::optional<std::uint8_t> legacy = {}) {
        Kept& k = kept_.emplace_back();
        k.kind = std::string(kind);
        k.inputs = std::move(inputs);
        k.outputs = std::move(outputs);
        k.params = std::move(params);
        k.modes = std::move(modes);
        // The spec refers to the kept string and lists, so these must have their final place and
        // contents before it is filled in.
        k.spec.kind = k.kind;
        k.spec.category = "test";
        k.spec.inputs = k.inputs;
        k.spec.outputs = k.outputs;
        k.spec.params = k.params;
        k.spec.modes = k.modes;
        // The flag is stored apart from the number because a spec without a legacy type gets 0,
        // which could also be a real type.
        k.spec.legacy = legacy.has_value();
        k.spec.legacy_type = legacy.value_or(0);
        return k.spec;
    }
    const Spec* find(std::string_view kind) const {
        for (const Kept& k : kept_)
            if (k.spec.kind == kind)
                return &k.spec;
        return nullptr;
    }
    const Spec* legacy(std::uint8_t type) const {
        for (const Kept& k : kept_)
            if (k.spec.legacy && k.spec.legacy_type == type)
                return &k.spec;
        return nullptr;
    }
    std::vector<const Spec*> all() const {
        std::vector<const Spec*> v;
        for (const Kept& k : kept_)
            v.push_back(&k.spec);
        return v;
    }

private:
    struct Kept {
        std::string kind;
        std::vector<PortSpec> inputs, outputs;
        std::vector<ParamSpec> params;
        std::vector<ModeSpec> modes;
        Spec spec;
    };
    // A deque does not move its elements when one is appended at the end. With a vector, growth
    // would relocate them and break the pointers and views already handed out.
    std::deque<Kept> kept_;
};

// A catalogue over fixture specs. Renaming follows the catalogue's rule: a
// "native/" or "faust/" kind without a spec goes to the single
// "native/<maker>/<name>" kind of the same name.
class Catalogue : public rovivev::composite::Catalogue {
public:
    explicit Catalogue(const Specs& specs) : specs_(specs) {}
    const Spec* spec(std::string_view kind) const override { return specs_.find(kind); }
    const Spec* legacy(std::uint8_t type) const override { return specs_.legacy(type); }
    std::optional<std::string_view> renamed(std::string_view kind) const override {
        std::string_view name;
        if (kind.starts_with("native/"))
            name = kind.substr(7);
        else if (kind.starts_with("faust/"))
            name = kind.substr(6);
        else
            return std::nullopt;
        // A further slash means the maker is already named, and a kind that has its own spec needs
        // no new name.
        if (name.find('/') != std::string_view::npos || specs_.find(kind) != nullptr)
            return std::nullopt;
        std::optional<std::string_view> found;
        for (const Spec* s : specs_.all()) {
            std::string_view k = s->kind;
            if (!k.starts_with("native/"))
                continue;
            // The search starts after the seven characters of "native/", so it finds the slash
            // behind the maker. For "native/Kelvane/EQ" the rest is "EQ", which matches both
            // "native/EQ" and "faust/EQ".
            std::size_t slash = k.find('/', 7);
            if (slash == std::string_view::npos || k.substr(slash + 1) != name)
                continue;
            // Two different kinds with the same name leave the choice open, so no new name is
            // given: "native/Comp" could be from Acme or Other. The same kind met twice would not
            // count as a conflict.
            if (found && *found != k)
                return std::nullopt;
            found = k;
        }
        // Empty when nothing matched. Otherwise the view points into the spec container's storage
        // and is valid only as long as that container.
        return found;
    }

private:
    // Held by reference, so specs added later are visible too, and the container must outlive the
    // catalogue.
    const Specs& specs_;
};

// The kinds most tests use, installed for the lifetime of the object.
struct Standard {
    // The order of these three members matters: the catalogue refers to the specs and the scope to
    // the catalogue. Destruction runs in reverse, so the scope ends while both still exist.
    Specs specs;
    Catalogue catalogue{specs};
    std::optional<rovivev::composite::ScopedCatalogue> scope;

    Standard() {
        using rovivev::spec::control;
        using rovivev::spec::Mapping;
        using rovivev::spec::Rate;
        using rovivev::spec::Retired;
        using rovivev::spec::Scaling;

        PortSpec fm = port("FM");
        // Index of the knob that scales this input, here "FM" at position 3.
        fm.depth = 3;
        PortSpec pwm = port("PWM", control);
        // A cable into this input becomes a cable to knob 4, "Width", scaled by knob 5, "PWM".
        // Width spans 0.96, so with the depth knob at 1 a cable amount of 1 turns into 10 * 0.09 /
        // 0.96 = 0.9375.
        pwm.retired = Retired{Rate::add(0.09f), std::uint8_t{5}, 4};
        specs.add("kel/VCO", {port("Pitch", control), fm, port("Sync"), pwm}, {port("Out")},
                  {knob("Pitch", -60, 60, 0), knob("Fine", -1, 1, 0), knob("Level", 0, 1, 1),
                   knob("FM", 0, 1, 1), knob("Width", 0.02f, 0.98f, 0.5f), knob("PWM", 0, 1, 0)},
                  {mode("Wave", 4, 1)});

        PortSpec svf_fm = port("FM", control);
        // Moves to knob 0, "Freq", with knob 3 as its depth. The rate is in octaves because that
        // knob is exponential.
        svf_fm.retired = Retired{Rate::octaves(1), std::uint8_t{3}, 0};
        specs.add("kel/SVF", {port("In"), port("Pitch", control), svf_fm},
                  {port("LP"), port("BP"), port("HP")},
                  {knob("Freq", 20, 20000, 1000, Scaling::exponential), knob("Res", 0, 1, 0),
                   knob("Drive", 0, 1, 0), knob("FM", 0, 1, 0)});

        PortSpec lfo_rate = port("Rate", control);
        // There is no depth knob here, so only the rate and the range of knob 0 count.
        lfo_rate.retired = Retired{Rate::octaves(1), std::nullopt, 0};
        specs.add("kel/LFO", {lfo_rate, port("Reset", rovivev::spec::logic)},
                  {port("Out", control)}, {knob("Rate", 0.01f, 100, 1, Scaling::exponential)});

        specs.add("kel/Mixer", {port("In 1"), port("In 2")}, {port("Out")},
                  {knob("Level 1", 0, 1, 1), knob("Level 2", 0, 1, 1)});
        specs.add("kel/Stereo", {port("In L"), port("In R")}, {port("Out L"), port("Out R")},
                  {knob("Mix", 0, 1, 0.5f)});
        specs.add("kel/Sampler", {port("Gate", rovivev::spec::logic)}, {port("Out")},
                  {knob("Sample", 0, 127, 0)});
        specs.add("kel/Grains", {port("Gate", rovivev::spec::logic)}, {port("Out")},
                  {knob("Sample", 0, 127, 0)});
        // EQ has a single maker and can be renamed; Comp is added under two makers to give the
        // ambiguous case.
        specs.add("native/Kelvane/EQ", {port("In")}, {port("Out")}, {knob("Gain", -12, 12, 0)});
        specs.add("native/Acme/Comp", {port("In")}, {port("Out")}, {knob("Gain", -12, 12, 0)});
        specs.add("native/Other/Comp", {port("In")}, {port("Out")}, {knob("Gain", -12, 12, 0)});
        specs.add("OscB", {port("Pitch"), port("PitchVar")}, {port("Out")},
                  {knob("Freq", 0, 127, 64, Scaling::linear, Mapping::legacy()),
                   knob("Level", 0, 127, 100, Scaling::linear, Mapping::legacy())},
                  {mode("Wave", 6, 0)}, 7);
        specs.add("Name", {}, {}, {}, {}, 126);
        // Comes last, so the catalogue is put in force only once it is complete.
        scope.emplace(catalogue);
    }
};

} // namespace fixtures
