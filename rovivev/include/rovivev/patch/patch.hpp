#pragma once

// The patch document: modules and cables, morphs and variations, knob and
// controller assignments, labels, texts and the composite definitions its
// modules use. A plain value; copies share nothing.

#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/editing.hpp"
#include "rovivev/patch/records.hpp"
#include "rovivev/result.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovivev::json {
class Reader;
class Writer;
} // namespace rovivev::json

namespace rovivev::patch {

enum class VoiceMode : std::uint8_t { poly, mono, legato };
enum class Format : std::uint8_t { legacy, mixed, modern };

std::string_view to_string(VoiceMode mode); // "poly", "mono", "legato"
std::string_view to_string(Format format);  // "legacy", "mixed", "modern"

// Why no patch could be made from stored bytes.
struct LoadError {
    enum class Kind : std::uint8_t { Json, UnknownModule, BadFile };
    Kind kind = Kind::Json;
    std::string text;

    // The alternative's name and its text as a quoted literal: Json("...").
    std::string debug() const;
    bool operator==(const LoadError&) const = default;
};

// The stereo side a jack name denotes.
enum class Side : std::uint8_t { left, right };
std::optional<Side> side(std::string_view jack_name);

// One step of a splice: the cables leaving the target at `target_output` leave
// the spliced module at `module_output`, and a new cable runs from
// `target_output` into `module_input`.
struct SpliceStep {
    std::uint64_t target_output = 0;
    std::uint64_t module_input = 0;
    std::uint64_t module_output = 0;
    bool operator==(const SpliceStep&) const = default;
};

// Where move_cable plugs the destination end.
struct Destination {
    bool knob = false; // a knob index, else an input index
    std::uint64_t index = 0;
    static Destination to_knob(std::uint64_t k) { return {true, k}; }
    static Destination to_input(std::uint64_t i) { return {false, i}; }
};

// Fixed, lower-case refusals of the cable operations.
using CableRefusal = std::string_view;

struct KnobSpan {
    std::uint64_t knob = 0;
    float span = 0.0f;
    bool operator==(const KnobSpan&) const = default;
};

struct MacroTarget {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float span = 0.0f;
    bool operator==(const MacroTarget&) const = default;
};

struct Patch {
    std::string name;
    std::vector<ModuleInst> modules;
    std::vector<CableSpec> cables;
    std::vector<MorphSpec> morphs;
    std::vector<Variation> variations;
    std::uint64_t active_variation = 0;
    std::optional<std::uint8_t> voices;
    std::optional<VoiceMode> voice_mode;
    std::vector<KnobAssign> knobs;
    std::vector<CtrlAssign> controllers;
    std::vector<ParamLabel> labels;
    std::string notes;
    std::string author;
    std::string type;
    std::optional<Format> format;
    std::vector<composite::CompositeDef> composites;

    bool operator==(const Patch&) const = default;

    // --- JSON ---------------------------------------------------------------

    // Reads a patch text (nothing may follow the patch) and migrates it.
    static Result<Patch, LoadError> from_json(std::string_view text);
    // The indented text; equal patches give identical bytes.
    std::string to_json() const;
    // The same record without any white space.
    std::string to_compact_json() const;
    // The bare record, for documents that embed a patch: no migrations and no
    // check for text after it. Throws json::Error on a reading failure.
    static Patch read(json::Reader& in);
    void write(json::Writer& out) const;

    // --- load-time migrations ------------------------------------------------

    void rename_compiled();
    void retire_inputs();
    void retire_depths();

    // --- lookups -------------------------------------------------------------

    // The first module with this id, or null.
    ModuleInst* find(std::uint32_t id);
    const ModuleInst* find(std::uint32_t id) const;
    // The module's spec among this patch's composite definitions.
    const spec::Spec* spec_of(const ModuleInst& module) const;

    // --- module editing ------------------------------------------------------

    std::string numbered_name(std::string_view base,
                              std::optional<std::uint32_t> leave_out = std::nullopt) const;
    std::uint32_t add_module(const spec::Spec& spec, Area area, std::uint16_t unit,
                             std::uint8_t row, std::string_view base);
    bool rename_module(std::uint32_t id, std::string_view text, std::string_view base);
    bool set_file(std::uint32_t id, std::optional<std::string> file);
    bool set_text(std::uint32_t id, std::optional<std::string> text);
    bool set_mode(std::uint32_t id, std::uint64_t index, std::uint8_t value);
    std::optional<float> param(std::uint64_t variation, std::uint32_t id, std::uint64_t knob) const;
    bool set_param(std::uint64_t variation, std::uint32_t id, std::uint64_t knob, float value);
    bool remove_module(std::uint32_t id);
    // (inputs, outputs) of a module of this patch.
    std::pair<std::uint64_t, std::uint64_t> port_counts(const ModuleInst& module) const;
    Format module_format() const;

    // --- cable editing -------------------------------------------------------

    Result<void, CableRefusal> connect(const CableSpec& cable);
    // True when moved, false when the cable already ended there.
    Result<bool, CableRefusal> move_cable(std::uint64_t index, std::uint32_t module,
                                          Destination to);
    bool set_amount(std::uint64_t index, float amount);
    std::optional<std::vector<SpliceStep>> splice_plan(std::uint32_t module,
                                                       std::uint32_t target) const;
    bool splice(std::uint32_t module, std::uint32_t target);

    // --- copying and pasting -------------------------------------------------

    Patch extract(std::span<const std::uint32_t> ids) const;
    std::vector<std::uint32_t> paste(const Patch& sub, Area area, std::uint16_t unit,
                                     std::uint8_t row);

    // --- morphs, macros, MIDI learn and variations ---------------------------

    bool add_morph(std::uint32_t module, std::uint64_t param, std::uint64_t knob, float range);
    bool remove_morph(std::uint32_t module, std::uint64_t param, std::uint64_t knob);
    bool set_morph_range(std::uint64_t variation, std::uint32_t module, std::uint64_t param,
                         std::uint64_t knob, float range);
    std::vector<KnobSpan> morphs_of(std::uint64_t variation, std::uint32_t module,
                                    std::uint64_t param) const;
    std::vector<MacroTarget> macro_targets(std::uint64_t variation, std::uint64_t knob) const;
    bool set_macro_name(std::uint64_t knob, std::string_view name);
    bool learn(std::uint8_t cc, const ParamRef& target);
    bool forget(const ParamRef& target);
    std::optional<std::uint8_t> controller_of(const ParamRef& target) const;
    void select_variation(std::uint64_t variation);
    bool copy_variation(std::uint64_t from, std::uint64_t to);

    // --- replacing a module --------------------------------------------------

    // The number of cables dropped, or none when no module has the id.
    std::optional<std::uint64_t> replace_module(std::uint32_t id, const spec::Spec& spec,
                                                std::optional<std::string_view> base);

    // --- composite definitions -----------------------------------------------

    // Drops the definitions that no non-legacy module uses.
    void prune_composites();
    // Takes a definition over; returns the kind it is found under afterwards.
    std::string adopt(composite::CompositeDef def);
    // The definition a "composite/" kind names in this patch's list, or null.
    const composite::CompositeDef* composite(std::string_view kind) const;
    // Replaces the panel of the definition a kind names (none clears it); the
    // kept spec stays. False when the list has no such definition.
    bool set_composite_panel(std::string_view kind, std::optional<composite::Layout> panel);

    // The inner jacks and knobs that the rest of the patch reaches.
    composite::Boundary boundary(std::span<const std::uint32_t> selection) const;
    // The outputs whose signal reaches input `port` of `module`, directly or
    // through cables taken at input jacks, in order of discovery.
    static std::vector<composite::Jack> feeders(std::span<const CableSpec> cables,
                                                std::uint32_t module, std::uint64_t port);
    // A new definition of the selected modules showing the picked items; the
    // knob values are those of `variation` where it holds them.
    composite::CompositeDef define_named(std::string_view name, std::string_view category,
                                         std::span<const std::uint32_t> selection,
                                         std::span<const composite::Pick> picks,
                                         std::uint64_t variation) const;
    // Replaces the selected modules by one instance of `def`; the instance's id,
    // or why not (then nothing changed).
    Result<std::uint32_t, std::string> group(composite::CompositeDef def,
                                             std::span<const std::uint32_t> selection);
    // Replaces a composite instance by its inner modules; their ids, or none
    // (then nothing changed).
    std::optional<std::vector<std::uint32_t>> take_apart(std::uint32_t id);
};

} // namespace rovivev::patch
