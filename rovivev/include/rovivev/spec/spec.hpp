#pragma once

// The static description of a module kind: its ports, knobs and mode selectors.
// A Spec is a view: the built-in table points at compiled-in arrays, and kinds
// made at run time keep their texts and lists for the rest of the process
// (see keep_forever), so a `const Spec&` handed out anywhere never dangles.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovivev::spec {

// The kind of signal a port carries; the editor colours jacks and cables by it.
enum Signal : std::uint8_t { audio = 0, control = 1, logic = 2 };

// How a retired input's signal maps onto its target knob, per volt.
struct Rate {
    enum class Law : std::uint8_t { add, octaves };
    Law law = Law::add;
    float amount = 0.0f;

    static constexpr Rate add(float amount) { return {Law::add, amount}; }
    static constexpr Rate octaves(float amount) { return {Law::octaves, amount}; }
};

// An input kept only for old patches: cables into it become cables into `knob`.
struct Retired {
    Rate rate;
    std::optional<std::uint8_t> depth;
    std::uint8_t knob = 0;
};

struct PortSpec {
    std::string_view name;
    std::uint8_t signal = audio;
    bool pitch = false;
    float normal = 0.0f;              // read by an input with no cable; no effect on outputs
    std::optional<std::uint8_t> knob; // the knob that belongs to this input
    std::optional<float> adds;        // with `knob`: knob units per unit of signal, for display
    std::optional<Retired> retired;
    std::optional<std::uint8_t> depth; // retired depth knob folded into cable amounts
    bool hidden = false;
};

// What a stored knob value means to the module.
struct Mapping {
    enum class Kind : std::uint8_t { direct, plain, range, pitch, fraction, legacy };
    Kind kind = Kind::direct;
    float a = 0.0f;
    float b = 0.0f;

    static constexpr Mapping direct() { return {Kind::direct, 0.0f, 0.0f}; }
    static constexpr Mapping plain() { return {Kind::plain, 0.0f, 0.0f}; }
    static constexpr Mapping range(float a, float b) { return {Kind::range, a, b}; }
    static constexpr Mapping pitch(float a, float b) { return {Kind::pitch, a, b}; }
    static constexpr Mapping fraction() { return {Kind::fraction, 0.0f, 0.0f}; }
    static constexpr Mapping legacy() { return {Kind::legacy, 0.0f, 0.0f}; }
};

// How a knob position 0..1 maps onto the stored value. `time` maps like `linear`.
enum class Scaling : std::uint8_t { linear, exponential, time, stepped };

struct ParamSpec {
    std::string_view name;
    std::string_view unit;
    std::span<const std::string_view> choices; // labels of whole values 0, 1, 2 ...
    float min = 0.0f;
    float max = 1.0f;
    float default_ = 0.0f;
    Mapping mapping;
    Scaling scaling = Scaling::linear;

    // The value set_param receives for a stored value.
    float to_real(float v) const;
    // The knob position 0..1 of a stored value, and its inverse.
    float position(float v) const;
    float value_at(float position) const;
    // True when the knob's taper is exponential (direct mapping, 0 < min < max).
    bool exponential_taper() const;
};

struct ModeSpec {
    std::string_view name;
    std::uint8_t count = 0;
    std::uint8_t default_ = 0;

    // The value the engine sets for a stored value.
    std::uint8_t limit(std::uint8_t stored) const {
        return count == 0 ? 0 : (stored < count ? stored : static_cast<std::uint8_t>(count - 1));
    }
};

struct Spec {
    std::string_view kind;
    std::string_view category;
    std::span<const PortSpec> inputs;
    std::span<const PortSpec> outputs;
    std::span<const ParamSpec> params;
    std::span<const ModeSpec> modes;
    bool legacy = false;
    std::uint8_t legacy_type = 0;

    // 0 legacy family, 2 starter ("custom/") family, 1 volt family (everything else).
    std::uint8_t scale() const;
    // True when some input names this knob as its (retired) depth knob.
    bool hidden(std::size_t knob) const;
};

// Copies a spec whose texts and lists live elsewhere (for example in local
// vectors) into storage kept for the rest of the process and returns the copy.
// Used by kinds made at run time. Thread-safe.
const Spec& keep_forever(const Spec& spec);

// Keeps a text for the rest of the process; equal texts give the same view.
std::string_view keep_text(std::string_view text);

} // namespace rovivev::spec
