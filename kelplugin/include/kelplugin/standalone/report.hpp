#pragma once

// The standalone program's start-up report and its live form: which devices
// were opened, how the audio input is doing, and why there is no sound.

#include "kelplugin/block.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kelplugin::standalone {

using Clock = std::chrono::steady_clock;

enum class Input : std::uint8_t { Missing, Opening, Open, Failed };

struct OutputInUse {
    std::string name;
    std::uint32_t rate = 0;
    std::uint32_t longest = 0; // frames of the longest block so far
    bool operator==(const OutputInUse&) const = default;
};

struct InputInUse {
    std::string name;
    Input state = Input::Missing;
    bool operator==(const InputInUse&) const = default;
};

struct Started {
    std::optional<OutputInUse> output;
    std::optional<InputInUse> input;
    std::optional<std::string> midi;
    std::optional<std::string> problem; // one sentence: why there is no sound
    bool operator==(const Started&) const = default;
};

// The audio layer's handle on an opened input stream.
class InputController {
public:
    virtual ~InputController() = default;
    virtual bool is_open() const = 0;
    // The name of the device in use, when the layer knows it.
    virtual std::optional<std::string> device_name() const = 0;
};

struct InputCell {
    std::shared_ptr<InputController> controller;
    Clock::time_point since;
};

// The report as start-up stored it; written once.
struct StartedSlot {
    std::mutex lock;
    std::optional<Started> value;
};
extern StartedSlot STARTED;
// True while the output counts as stopped; written by the watchdog only.
extern std::atomic<bool> STALLED;
// The most frames the device asked for in one block since start.
extern std::atomic<std::uint32_t> LONGEST;

// Sets the input cell unless it is set already (the first value stays).
void set_input(InputCell cell);
// The input cell, or none.
const InputCell* input_cell();

// The sentence for a stopped output.
std::string stopped_sentence(const std::optional<OutputInUse>& output);

// The live form of a stored report, given the process-wide cells' values.
Started live(Started report, std::uint32_t longest, bool stalled, const InputCell* input,
             Clock::time_point now);
// The live report, or none when nothing was stored.
std::optional<Started> started();

// The debugging text: None, or Some(Started { output: …, input: …, midi: …, problem: … }).
std::string debug_text(const std::optional<Started>& report);

// The standalone program's step at the start of each block (audio thread):
// true when the block was silenced for the stall test switch and must not be
// processed further. Reads KELVANE_TEST_STALL once, on the first block.
bool before_block(const Block& block);

// The stall test switch's one reading, for a given environment value.
bool stall_switch(bool variable_present);

} // namespace kelplugin::standalone
