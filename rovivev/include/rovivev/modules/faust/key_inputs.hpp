#pragma once

// Keyboard inputs of modules whose jacks are known by name (compiled-in Faust
// kinds, Faust scripts, native modules): an input named V/Oct, Gate, Vel or
// Velocity reads the playing voice's pitch, gate or velocity whenever no cable
// reaches it.

#include "rovivev/context.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rovivev::modules::faust {

// Which keyboard signal an input takes.
enum class KeyInput : std::uint8_t { pitch, gate, velocity };

// The key input an input name stands for: the trimmed, ASCII-lower-cased name
// must be exactly "v/oct", "gate", "vel" or "velocity".
std::optional<KeyInput> key_input_of(std::string_view name);

// The value a key input reads for the voice being ticked: the key pitch in
// volts (0 V at C4), or the gate or velocity scaled to 10 V.
float key_value(KeyInput key, const Context& ctx);

// The key inputs of one module instance, one entry per input in input order.
class KeyInputs {
public:
    KeyInputs() = default;
    // Allocates; call when the module is made, not on the audio thread.
    explicit KeyInputs(std::span<const spec::PortSpec> inputs);

    // Inputs with a cable lose their key input; the others, also those
    // beyond the flags, get it back. Allocates nothing.
    void set_connected(std::span<const bool> connected);

    // What input i reads this sample: the keyboard signal while it has a live
    // key input, else its cable value (0 past the end of `in`).
    float read(std::span<const float> in, std::size_t i, const Context& ctx) const {
        if (i < live_.size() && live_[i])
            return key_value(*live_[i], ctx);
        return i < in.size() ? in[i] : 0.0f;
    }

    std::span<const std::optional<KeyInput>> base() const { return base_; }
    std::span<const std::optional<KeyInput>> live() const { return live_; }

private:
    std::vector<std::optional<KeyInput>> base_; // from the names; never changes
    std::vector<std::optional<KeyInput>> live_; // in force: none where a cable is plugged
};

} // namespace rovivev::modules::faust
