#pragma once

// The playing engine: a pool of voices, each running a graph of the patch's
// voice area, and one graph of its effects area. It takes notes, controllers,
// dial and parameter changes between blocks and renders blocks of audio.
//
// A Synth is built off the audio thread (Synth::build), handed over whole, and
// from then on every operation below runs on the audio thread without
// allocating, locking or waiting, for blocks up to the length it was built for.

#include "rovivev/graph/graph.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/module.hpp"
#include "rovivev/param_key.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"
#include "rovivev/workers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovivev {

// A note by the key it was played on, or by the id its caller gave it.
struct NoteRef {
    enum class Kind : std::uint8_t { key, id };
    Kind kind = Kind::key;
    std::uint32_t value = 0;

    static NoteRef by_key(std::uint8_t key) { return {Kind::key, key}; }
    static NoteRef by_id(std::uint32_t id) { return {Kind::id, id}; }
    bool is_key() const { return kind == Kind::key; }
    bool operator==(const NoteRef&) const = default;
};

struct Voice {
    graph::Graph graph;
    std::optional<NoteRef> note_ref; // none until the first note
    std::optional<float> pressure;   // per-note pressure, after the first expression
    std::optional<float> slide;      // per-note slide, after the first expression
    std::uint64_t stamp = 0;         // note count at the last start; 0 = never started
    float velocity = 0.0f;
    bool active = false;    // the graph runs in every block
    bool released = false;  // the key is up
    bool sustained = false; // the key is up, the pedal holds the note
    bool sent_note = false; // a note-on reached the MIDI-taking modules, no note-off yet
    std::uint8_t note = 0;  // the key moved by the octave shift
    std::uint8_t key = 0;   // the key as played
    std::uint8_t channel = 0;

    // By id: started with that id. By key: playing that key, whatever started it.
    bool matches(NoteRef r) const;
};

struct HeldNote {
    NoteRef note_ref;
    float velocity = 0.0f;
    std::uint8_t note = 0;
    std::uint8_t key = 0;
    std::uint8_t channel = 0;
};

// A knob of a module by its place in the graphs: the area, the module's index
// in its graph and the knob.
struct KnobPlace {
    patch::Area area = patch::Area::voice;
    std::size_t module = 0;
    std::size_t knob = 0;
};

struct Contribution {
    std::size_t dial = 0;
    float weight = 0.0f;
};

// A knob that dials move: base + the sum of dial value x weight.
struct MorphTarget {
    std::optional<std::size_t> slot;
    KnobPlace place;
    float base = 0.0f;
    std::vector<Contribution> contributions;
};

struct VariationState {
    std::vector<float> values;              // one per slot
    std::vector<MorphTarget> morph_targets; // empty while it is the current one
    std::vector<float> dials;
    patch::PatchSettings settings;
};

// A knob or setting that a MIDI controller moved.
struct Moved {
    patch::ParamRef target;
    float value = 0.0f;
};

// At most 32 movements, oldest first.
class MovedList {
public:
    static constexpr std::size_t capacity = 32;
    std::span<const Moved> entries() const { return {items_.data(), count_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Moved* begin() const { return items_.data(); }
    const Moved* end() const { return items_.data() + count_; }
    // Updates the entry of the same target, else appends, dropping the oldest when full.
    void record(const patch::ParamRef& target, float value);
    void clear() { count_ = 0; }

private:
    std::array<Moved, capacity> items_{};
    std::size_t count_ = 0;
};

// The fixed controllers.
enum class Controller : std::uint8_t { wheel, pressure, sustain, expression, bend, cc96, cc97 };

// Voice modes.
inline constexpr std::uint8_t poly = 0, mono = 1, legato = 2;

class Synth {
public:
    static constexpr std::size_t chunk_frames = 256; // longest parallel chunk
    static constexpr std::size_t min_parallel_frames = 32;
    static constexpr std::size_t midi_capacity = 2048;
    static constexpr std::size_t held_capacity = 256;
    static constexpr std::size_t max_dials = 16;

    // Builds the engine for a patch: `pool` voices (at least 1), blocks of up to
    // `max_frames`, at `rate` hertz. What cannot be built is left out and
    // described in `warnings`. Refuses only a rate that is not a finite
    // positive number.
    static Result<Synth, std::string> build(patch::Patch patch, std::size_t pool,
                                            std::size_t max_frames, float rate);

    Synth(Synth&&) noexcept = default;
    Synth& operator=(Synth&&) noexcept = default;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // --- blocks --------------------------------------------------------------

    // Renders one block: the block is as long as the shortest output slice.
    // `inputs`: up to four slices (main left, right, sidechain left, right);
    // `outputs`: 2 (main) or 8 (main and outputs 2 to 4); with `separate` and 8
    // slices the pairs go to their own outputs, otherwise all into the main.
    // With fewer than 2 output slices the given ones are only zeroed.
    void process_on(std::span<const std::span<const float>> inputs,
                    std::span<const std::span<float>> outputs, bool separate, Workers* workers);
    // Takes over the playing state of the engine this one replaces; with
    // `carry_modules` (and one rate) also the state of every unchanged module.
    // Notes that the old engine's modules still sound on the MIDI output (modules
    // that did not come over) end with note-offs at the start of the next block.
    void carry_from(Synth& old, bool carry_modules);
    // The movements MIDI controllers caused since the last call.
    MovedList take_moved();
    // The note-offs of every note that the engine's modules are sounding on the
    // MIDI output, as the only content of `midi_out`; for an engine about to be
    // dropped without a successor.
    std::span<const module::Sent> release_midi();

    // --- notes ---------------------------------------------------------------

    void start(std::uint8_t key, std::optional<std::uint32_t> id, std::uint8_t channel,
               float velocity);
    void release(NoteRef r, std::optional<std::uint8_t> channel, float velocity);
    // kind 0 per-note pitch in semitones, 1 pressure, 2 (and above) slide.
    void express(NoteRef r, std::uint8_t kind, float value);
    void note_on_id(std::uint32_t id, std::uint8_t key, float velocity);
    void note_off_id(std::uint32_t id, float velocity);
    void note_expression(std::uint8_t key, std::uint8_t kind, float value);
    void note_expression_id(std::uint32_t id, std::uint8_t kind, float value);
    void key_midi(std::uint8_t key, std::span<const std::uint8_t> message);
    void all_notes_off();
    void set_voice_mode(std::uint8_t mode, std::size_t count);
    struct VoiceMode {
        std::uint8_t mode = mono;
        std::size_t count = 2;
        bool operator==(const VoiceMode&) const = default;
    };
    VoiceMode patch_voice_mode() const;
    void update_mono();

    // --- MIDI and controllers ------------------------------------------------

    // A raw message for every MIDI-taking module, voices first.
    void midi(std::span<const std::uint8_t> message);
    // Applies the patch's assignments of a controller; true when one matched.
    bool controller_change(std::uint8_t cc, std::uint8_t value);
    void set_controller(Controller which, float value);

    // --- morphs, variations, dials and settings ------------------------------

    float morph_value(const MorphTarget& t, const Voice* voice) const;
    void apply_morph_target(std::size_t index);
    void apply_voice_morphs(std::size_t voice);
    void set_morph(std::size_t dial, float value);
    void set_dials(std::size_t variation, std::span<const float> values);
    std::span<const float> dials_of(std::size_t variation) const;
    void set_variation(std::size_t variation);
    void set_setting(std::uint8_t block, std::uint8_t param, std::uint8_t value);
    void apply_settings();
    void set_patch_volume(std::uint8_t value);
    void set_param(std::uint32_t module, std::uint64_t knob, float value);
    bool set_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                    std::uint64_t knob, float amount);
    bool set_input_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                          std::uint64_t input, float amount);
    void set_master_clock(bool running, bool has_beat, double tempo, double beat);
    // Before the hand-over: modules whose state follows them over a rebuild
    // even when their text changed.
    void follow_states(std::vector<std::uint32_t> ids);

    // --- lookups -------------------------------------------------------------

    // Where a module of the patch sits: its area and index; none when left out.
    struct Placement {
        patch::Area area = patch::Area::voice;
        std::size_t index = 0;
    };
    std::optional<Placement> place(std::uint32_t id) const;
    std::shared_ptr<const Lights> lights_handle() const { return lights; }

    // --- state ---------------------------------------------------------------

    std::vector<Voice> voices;
    std::optional<graph::Graph> fx;
    graph::ChannelBuffers inputs;
    graph::ChannelBuffers mix;
    graph::ChannelBuffers fx_out;
    std::vector<graph::ChannelBuffers> voice_buffers;
    std::vector<std::size_t> busy_voices;
    // The active voices' graphs, for serial blocks.
    std::vector<graph::Graph*> busy_graphs;
    std::vector<module::Sent> midi_out; // the last block's outgoing MIDI

    std::unordered_map<ParamKey, std::size_t, ParamKeyHash> slots;
    std::vector<KnobPlace> slot_targets;
    std::vector<KnobPlace> knob_table;
    std::vector<VariationState> variations;
    std::size_t variation = 0;
    std::vector<MorphTarget> morph_targets;
    std::vector<float> dials;
    patch::PatchSettings settings;
    patch::Patch patch; // as played, composites flattened
    std::vector<std::uint32_t> follow;
    std::vector<std::string> warnings;

    struct ViewEntry {
        patch::Area area = patch::Area::voice;
        std::size_t module = 0;
    };
    struct RangeEntry {
        std::size_t module = 0;
        std::size_t start = 0;
        patch::Area area = patch::Area::voice;
        std::size_t count = 0;
    };
    std::shared_ptr<Lights> lights;
    std::vector<ViewEntry> view_table;
    std::vector<ViewEntry> stop_table; // in the order of the lights' `stoppable`
    std::vector<RangeEntry> light_table;
    std::vector<RangeEntry> output_table;
    std::vector<float> light_scratch;

    MovedList moved;
    // The master clock. Its position `beat` is counted as a whole number of
    // frames from where it was last set (beat_after()), so that no position
    // hangs on how calls cut the frames.
    double tempo = 120.0;
    double beat = 0.0;
    bool running = true;
    // Every clock that can follow the master clock does, whatever its own
    // setting; the audio thread writes it before each block.
    bool all_clocks_on_master = false;

    std::vector<HeldNote> held; // oldest first, at most held_capacity
    std::array<float, 7> held_keys{64.0f, 0.0f, 64.0f, 0.0f, 64.0f, 0.0f, 0.0f};
    float wheel = 0.0f;
    float touch = 0.0f;
    float expression = 0.0f;
    float pitch_bend = 0.0f;
    float cc96 = 0.0f;
    float cc97 = 0.0f;
    bool pedal = false;

    std::uint64_t note_count = 0;
    std::uint64_t frames = 0;
    float rate = 48000.0f;
    std::size_t poly_voices = 1;
    std::uint8_t voice_mode = mono;

private:
    Synth() = default;

    // Note-offs collected from the engine this one replaced; they lead the next
    // block's MIDI.
    std::size_t carried_midi_ = 0;

    // The master clock as one block's graphs see it.
    struct Clock {
        double tempo = 120.0;
        double from = 0.0;
        std::uint64_t frames = 0;
        bool running = true;
        bool on_master = false;

        void give_to(graph::Graph& g) const {
            g.ctx.tempo = tempo;
            g.ctx.running = running;
            g.ctx.clocks_on_master = on_master;
            g.set_beat(from, frames);
        }
    };
    double beat_from_ = 0.0;
    std::uint64_t beat_frames_ = 0;
    // The position beat_frames_ frames after beat_from_.
    double counted_beat() const;
    // Counts on from `beat` when something other than the count moved it.
    void follow_beat();

    void render_serial(std::size_t n, const Clock& clock);
    void render_parallel(std::size_t n, Workers& workers, const Clock& clock);
    void collect_midi(graph::Graph& g, std::uint32_t offset);
    void publish_lights();
    void write_place(const KnobPlace& place, float value);
    void apply_targets_of_dial(std::size_t dial);
    void release_voice(Voice& v, float velocity);
    void write_controllers(Voice& v);
    void key_event_everywhere(std::uint8_t note, bool on, float velocity);
    void push_held(const HeldNote& h);
    std::size_t choose_voice() const;
    std::size_t voices_in_play() const;
    void take_note_offs(graph::Graph& g);
};

} // namespace rovivev
