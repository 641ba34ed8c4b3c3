#pragma once

// What the plug-in needs of a playing engine. The plug-in core drives engines
// only through this interface, so that the audio-thread code can be run with a
// scripted engine; `synth_kit()` plays the engine library's Synth.

#include "rovivev/module.hpp"
#include "rovivev/patch/patch.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rovivev {
class Lights;
}

namespace kelplugin {

namespace workers {
class Pool;
}

// A knob or performance-setting movement that the engine reported.
struct EngineMove {
    bool setting = false;     // a performance setting (block, index), else a knob
    std::uint32_t module = 0; // knob: module id
    std::uint64_t knob = 0;   // knob: knob index
    std::uint8_t block = 0;   // setting: block
    std::uint8_t index = 0;   // setting: index within the block
    float value = 0.0f;
};

inline constexpr std::size_t max_moves = 32;
using Moves = std::array<EngineMove, max_moves>;

// One MIDI message for the engine's decoder.
struct MidiMessage {
    enum Kind : std::uint8_t {
        note_on = 0,
        note_off = 1,
        pitch_bend = 2,
        channel_pressure = 3,
        poly_pressure = 4,
        control_change = 5,
        program_change = 6,
    };
    std::uint8_t kind = note_on;
    std::uint8_t channel = 0;
    std::uint8_t data = 0; // note, controller or program number
    float value = 0.0f;
};

class Engine {
public:
    virtual ~Engine() = default;

    // Renders one span into all 8 outputs (the length of the output slices).
    virtual void process_on(std::span<const std::span<const float>> inputs,
                            std::span<const std::span<float>> outputs, bool separate,
                            workers::Pool* pool) = 0;
    // Takes over the playing state of `old` (and its module state when
    // `carry_modules` is set and both run at one rate).
    virtual void carry_from(Engine& old, bool carry_modules) = 0;
    // Names the modules whose running state this engine takes over from the
    // playing one although their text differs (a module that changed its own
    // text live). Called before the hand-over.
    virtual void follow_states(std::vector<std::uint32_t> ids) = 0;

    virtual void note_on_id(std::uint32_t id, std::uint8_t key, float velocity) = 0;
    virtual void note_off_id(std::uint32_t id, float velocity) = 0;
    // expression: 0 pitch in semitones, 1 pressure, 2 timbre
    virtual void note_expression_id(std::uint32_t id, std::uint8_t expression, float value) = 0;
    virtual void note_expression(std::uint8_t key, std::uint8_t expression, float value) = 0;
    virtual void all_notes_off() = 0;

    virtual void set_param(std::uint32_t module, std::uint64_t knob, float value) = 0;
    virtual void set_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                            std::uint64_t to_port, float amount) = 0;
    virtual void set_input_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                                  std::uint64_t to_port, float amount) = 0;

    // (mode: 0 poly, 1 mono, 2 legato; voice count)
    virtual std::pair<std::uint8_t, std::size_t> patch_voice_mode() const = 0;
    virtual void set_voice_mode(std::uint8_t mode, std::size_t count) = 0;

    virtual void set_master_clock(bool running, bool synced, double tempo, double beats) = 0;
    virtual void set_clocks_on_master(bool on) = 0;
    virtual double clock_tempo() const = 0;
    virtual double clock_beats() const = 0;
    virtual bool clock_running() const = 0;

    virtual std::size_t variation() const = 0;
    virtual void set_variation(std::size_t variation) = 0;
    virtual void set_morph(std::size_t dial, float value) = 0;
    // The dial values of a variation (empty when there is no such variation).
    virtual std::span<const float> dials(std::size_t variation) const = 0;
    virtual void set_dials(std::size_t variation, std::span<const float> values) = 0;

    virtual float rate() const = 0;
    // The longest span the engine renders without growing its buffers.
    virtual std::size_t max_frames() const { return std::numeric_limits<std::size_t>::max(); }
    // The MIDI messages the engine sent in the last rendered span.
    virtual std::span<const rovivev::module::Sent> sent() const = 0;
    // The note-offs of the notes the engine's modules sound on the MIDI output,
    // for an engine dropped without a successor; the modules forget them.
    virtual std::span<const rovivev::module::Sent> release_midi() { return {}; }
    // Moves the reported movements into `out` and answers how many there were.
    virtual std::size_t take_moved(Moves& out) = 0;
    virtual std::shared_ptr<const rovivev::Lights> lights() const = 0;
};

// The host MIDI decoder of one instance; it lives across engines.
class MidiDecoder {
public:
    virtual ~MidiDecoder() = default;
    virtual void set_mpe(bool on) = 0;
    virtual void handle(Engine& engine, const MidiMessage& message) = 0;
};

struct Built {
    std::unique_ptr<Engine> engine;
    std::vector<std::string> warnings;
};

// Makes engines and decoders.
class EngineKit {
public:
    virtual ~EngineKit() = default;
    // Never fails: what cannot be built is left out and reported in the warnings.
    virtual Built build(rovivev::patch::Patch patch, std::size_t voices, std::size_t max_frames,
                        float rate) const = 0;
    virtual std::unique_ptr<MidiDecoder> midi_in() const = 0;
};

// The kit in use: the Synth kit unless another was installed.
const EngineKit& engine_kit();
// Installs a kit (null restores the Synth kit). Not for use while engines are built.
void set_engine_kit(const EngineKit* kit);

} // namespace kelplugin
