#pragma once

// The records a patch is made of: modules, cables, morphs, variations with their
// performance settings, and the knob, controller and label assignments with
// their targets. All are plain values; other records refer to a module by its
// id and to a cable by its index in the cable list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rovivev::patch {

// The area a module lives in: `voice` is built once per voice, `fx` once for
// all voices. Cables never join the two.
enum class Area : std::uint8_t { voice = 0, fx = 1 };

// Grid limits: the horizontal place counts in 1/17 column.
inline constexpr std::uint16_t units_per_column = 17;
inline constexpr std::uint16_t max_unit = 2175; // column 127 and 16/17
inline constexpr std::uint8_t max_row = 127;

// The destination port of a cable that moves a knob.
inline constexpr std::uint64_t knob_port = 9999;

struct ModuleInst {
    std::string kind;
    std::uint32_t id = 0;
    std::optional<std::uint8_t> type_id; // present exactly for legacy modules
    Area area = Area::voice;
    std::string name;
    std::optional<std::array<std::uint8_t, 2>> pos; // [column, row]
    std::optional<std::uint16_t> x;                 // unit, only off whole columns
    std::vector<float> params;
    std::vector<std::uint8_t> modes;
    std::optional<std::string> file;
    std::optional<std::string> text;

    // Places the module at a unit (1/17 column) and row, limited to the grid.
    void set_place(std::uint16_t unit, std::uint8_t row);
    // The horizontal place in units: `x`, else the column times 17, else 0.
    std::uint16_t unit() const;
    // The row, 0 without a place.
    std::uint8_t row() const { return pos ? (*pos)[1] : 0; }
    // Whether the module holds a value of its own for knob k. A variation's
    // entry for a knob it doesn't hold one for is skipped in every variation:
    // such a knob plays, and shows, its kind's default.
    bool stores(std::uint64_t knob) const { return knob < params.size(); }

    bool operator==(const ModuleInst&) const = default;
};

struct CableSpec {
    std::uint32_t from = 0;
    std::uint64_t from_port = 0;
    std::uint32_t to = 0;
    std::uint64_t to_port = 0; // knob_port for a cable into a knob
    bool from_input = false;   // starts at an input jack of `from`
    std::optional<std::uint8_t> color;
    std::optional<std::uint64_t> to_param; // the knob a knob cable moves
    float amount = 1.0f;

    // A cable from an output into a knob, its amount limited to -4..4.
    static CableSpec to_knob(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                             std::uint64_t knob, float amount);

    bool operator==(const CableSpec&) const = default;
};

// A morph in force: dial `knob` moves parameter `param` of module `module`
// from `min` (dial at 0) to `max` (dial at 1).
struct MorphSpec {
    std::uint64_t knob = 0;
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float min = 0.0f;
    float max = 0.0f;

    bool operator==(const MorphSpec&) const = default;
};

// A morph as one variation holds it: the signed span at full turn.
struct MorphRange {
    std::uint64_t knob = 0;
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float range = 0.0f;

    bool operator==(const MorphRange&) const = default;
};

// One parameter value of a variation; written as [module, param, value].
struct ParamValue {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float value = 0.0f;

    bool operator==(const ParamValue&) const = default;
};

// The performance settings of one variation.
struct PatchSettings {
    std::array<std::uint8_t, 8> morph_modes{};
    std::uint8_t volume = 100;
    bool active = true;
    std::uint8_t glide = 0;
    std::uint8_t glide_time = 0;
    bool bend = true;
    std::uint8_t bend_range = 2;
    std::uint8_t vibrato = 0;
    std::uint8_t vibrato_cents = 50;
    std::uint8_t vibrato_rate = 64;
    std::array<std::uint8_t, 4> arpeggiator{};
    std::int8_t octave_shift = 0;
    bool sustain = true;

    bool operator==(const PatchSettings&) const = default;
};

struct Variation {
    std::vector<ParamValue> params;
    std::vector<MorphRange> morphs;
    std::vector<float> dials; // dial k at entry k; a missing dial counts as 0
    PatchSettings settings;

    bool operator==(const Variation&) const = default;
};

// The two alternatives of ParamRef (also named ParamRef::Module and
// ParamRef::Setting).
struct ModuleRef {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    bool operator==(const ModuleRef&) const = default;
};
struct SettingRef {
    std::uint8_t block = 0;
    std::uint8_t param = 0;
    bool operator==(const SettingRef&) const = default;
};

// The target of a knob or controller assignment or of a label: one knob of one
// module, or one performance setting by block and number.
struct ParamRef {
    using Module = ModuleRef;
    using Setting = SettingRef;

    std::variant<Module, Setting> target;

    static ParamRef module(std::uint32_t module, std::uint64_t param) {
        return {Module{module, param}};
    }
    static ParamRef setting(std::uint8_t block, std::uint8_t param) {
        return {Setting{block, param}};
    }
    // Macro knob k (0..15) as the target of a controller.
    static ParamRef macro(std::uint8_t k) {
        return k < 8 ? setting(1, k) : setting(8, static_cast<std::uint8_t>(k - 8));
    }

    const Module* as_module() const { return std::get_if<Module>(&target); }
    const Setting* as_setting() const { return std::get_if<Setting>(&target); }
    // True when the target is a knob of module `id`.
    bool on_module(std::uint32_t id) const {
        const Module* m = as_module();
        return m != nullptr && m->module == id;
    }

    bool operator==(const ParamRef&) const = default;
};

struct KnobAssign {
    std::uint8_t knob = 0;
    ParamRef target;
    bool operator==(const KnobAssign&) const = default;
};

struct CtrlAssign {
    std::uint8_t cc = 0;
    ParamRef target;
    bool operator==(const CtrlAssign&) const = default;
};

struct ParamLabel {
    ParamRef target;
    std::vector<std::string> names;
    bool operator==(const ParamLabel&) const = default;
};

} // namespace rovivev::patch
