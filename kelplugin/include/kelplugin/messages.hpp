#pragma once

// The small messages that the editor and the audio thread exchange through the
// lock-free queues of Shared.

#include <cstdint>

namespace kelplugin {

// A knob turned in the editor: the knob's value in the patch's own units.
struct ParamEdit {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float value = 0.0f;
};

// A cable amount dragged in the editor.
struct AmountEdit {
    enum : std::uint64_t { input = 0, knob = 1 };
    std::uint64_t kind = input; // input: set_input_amount; knob: set_amount
    std::uint32_t from = 0;
    std::uint64_t from_port = 0;
    std::uint32_t to = 0;
    std::uint64_t to_port = 0;
    float amount = 0.0f; // -4..4
};

// A knob position that a module moved.
struct KnobMove {
    std::uint32_t module = 0;
    std::uint64_t param = 0;
    float value = 0.0f;
};

// A macro dial that the patch moved.
struct DialMove {
    std::uint64_t dial = 0; // 0..15
    float value = 0.0f;
};

} // namespace kelplugin
