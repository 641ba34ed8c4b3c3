#pragma once

// The modules of one area, joined by their cables, evaluated one sample at a
// time over flat slot arrays.
//
// Life of a graph: Graph(rate), add() every module, push the resolved cables
// into port_links and knob_links, prepare() once; from then on only the
// operations below, which run on the audio thread and never allocate, lock or
// wait. Fields are public so that the engine that owns the graph can read them;
// after prepare() nothing outside this class changes their shape.

#include "rovivev/context.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace rovivev::patch {
struct Patch;
}

namespace rovivev::graph {

// The MurmurHash3 64-bit finaliser; seeds are its low 32 bits.
constexpr std::uint64_t fmix64(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// A sample count carried from a graph at `old_rate` to one at `new_rate`:
// count x new / old as a whole number; 0 for negative or NaN results,
// the largest count for results beyond it.
std::uint64_t rescaled_count(std::uint64_t count, double new_rate, double old_rate);

// 20 channels of one block.
struct ChannelBuffers {
    static constexpr std::size_t count = Context::channel_count;
    std::array<std::vector<float>, count> channels;

    explicit ChannelBuffers(std::size_t frames = 0);
    // Grows channels shorter than `frames`, then zeroes their first `frames` samples.
    void clear(std::size_t frames);
};

// A cable between two modules of the graph, by module index.
struct Link {
    std::size_t from = 0;
    std::size_t from_port = 0;
    std::size_t to = 0;
    std::size_t dest = 0; // input index for port links, knob index for knob links
    float amount = 1.0f;
};

// An input whose signal shows as a knob movement in the editor.
struct KnobInput {
    std::size_t knob = 0;
    std::size_t input = 0;
    float factor = 0.0f; // knob positions per unit of signal
};

// A port link as seen from its destination.
struct Feed {
    std::size_t input = 0;
    std::size_t source = 0;
    std::size_t source_output = 0;
    float gain = 1.0f;
    float offset = 0.0f;
};

struct KnobSource {
    std::size_t module = 0;
    std::size_t output = 0;
    float factor = 0.0f;
    std::uint32_t slot = 0; // output slot read; the graph's zero slot when out of range
};

// One knob that cables drive.
struct KnobMod {
    std::size_t knob = 0;
    const spec::ParamSpec* param = nullptr;
    std::uint32_t sources_begin = 0;
    std::uint32_t sources_end = 0;
    float last = std::numeric_limits<float>::quiet_NaN(); // last position applied
    // For an exponential taper: the value at 0 and log2 of max / min, so that a
    // moving knob costs one exp2 instead of a pow.
    bool tapered = false;
    float taper_min = 0.0f;
    double taper_log2 = 0.0;
};

struct Gather {
    std::uint32_t in_slot = 0;
    std::uint32_t out_slot = 0;
    float gain = 0.0f;
    float offset = 0.0f;
};

struct Step {
    std::uint32_t module = 0;
    std::uint32_t in_begin = 0, in_end = 0;
    std::uint32_t out_begin = 0, out_end = 0;
    std::uint32_t gather_begin = 0, gather_end = 0;
    bool has_knob_mods = false;
    std::uint8_t fixed = 0; // the module's type when the step loop calls it directly
    // The inputs and outputs a run of frames hands the module (its own counts
    // within its slots, at most 64).
    std::uint8_t run_ins = 0, run_outs = 0;
};

// A light of a legacy module whose module shows none of its own.
struct LightDesc {
    enum Kind : std::uint8_t {
        output_led = 0,
        input_led = 1,
        output_level = 2,
        output_meter = 3,
        input_meter = 4,
        step_led = 5,
    };
    std::uint8_t kind = output_led;
    bool rounding = false;
    float scale = 1.0f;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

// The descriptors of a legacy module type; empty for most types.
std::span<const LightDesc> legacy_lights(std::uint8_t legacy_type);

struct Meter {
    std::size_t module = 0;
    bool input = false;
    std::size_t port = 0;
};

// What knob_positions reports of one module: up to 16 movements from inputs,
// read together with the module's cable-driven knobs. Valid until the graph
// changes.
class KnobPositions {
public:
    struct Movement {
        std::size_t knob = 0;
        float delta = 0.0f;
    };
    static constexpr std::size_t capacity = 16;

    // The knob's shown position 0..1, or none when nothing moves it.
    std::optional<float> position(std::size_t knob) const;
    // True when cables or inputs move this knob.
    bool reports(std::size_t knob) const { return position(knob).has_value(); }
    std::span<const Movement> movements() const { return {moves_.data(), count_}; }

private:
    friend class Graph;
    std::array<Movement, capacity> moves_{};
    std::size_t count_ = 0;
    std::span<const float> base_;
    std::span<const KnobMod> mods_;
};

class Graph {
public:
    // An empty graph with a new engine context for this rate.
    explicit Graph(float rate);
    Graph(Graph&&) noexcept = default;
    Graph& operator=(Graph&&) noexcept = default;

    // Takes the module; seeds it from its index. Returns the index.
    std::size_t add(module::Box module, const spec::Spec& spec);
    // Resolves the links, lays out the slots and fixes the evaluation order.
    void prepare();

    // Evaluates `frames` samples: input sample from + f and output sample f
    // belong to sample f. Adds into `out`; returns the peak written.
    float process_from(const ChannelBuffers* in, std::size_t from, std::size_t frames,
                       ChannelBuffers& out);
    // The same for several independent graphs (voices), as many as `together`
    // at a time: each sample (each block of frames, for graphs that run in
    // blocks) runs the first step of every graph, then the second, and so on,
    // each graph still in its own order. What they add into `out` is added in
    // the order given.
    static constexpr std::size_t together = 4;
    // Frames in one block, for graphs that evaluate in blocks.
    static constexpr std::size_t block_frames = module::Frames::max;
    static void process_all(std::span<Graph* const> graphs, const ChannelBuffers* in,
                            std::size_t from, std::size_t frames, ChannelBuffers& out);

    KnobPositions knob_positions(std::size_t m);
    void lights(std::size_t m, std::span<float> values);
    // Sets a knob from its stored value; returns its new position.
    float set_patch_param(std::size_t m, std::size_t knob, float stored);
    bool set_amount(std::size_t from, std::size_t from_port, std::size_t to, std::size_t knob,
                    float amount);
    bool set_input_amount(std::size_t from, std::size_t from_port, std::size_t to,
                          std::size_t input, float amount);

    // Takes over the playing state of `old`: its context, and every module that
    // is still the same module of the patch: same id, kind, legacy type, file,
    // output count and text (the text may differ for the ids in `follow`).
    void carry_from(Graph& old, const patch::Patch& new_patch, const patch::Patch& old_patch,
                    std::span<const std::uint32_t> follow);
    // Takes over the old graph's context alone (rates may differ).
    void carry_context_from(const Graph& old);

    std::size_t size() const { return modules.size(); }
    // True while a whole block of frames runs through one step before the next.
    bool evaluates_in_blocks() const { return by_block_; }
    // The index of a module id, or none.
    std::optional<std::size_t> index_of(std::uint32_t id) const;
    std::span<float> outputs_of(std::size_t m);
    std::span<float> inputs_of(std::size_t m);

    // Per module, by index.
    std::vector<module::Box> modules;
    std::vector<const spec::Spec*> specs;
    std::unordered_map<std::uint32_t, std::size_t> ids;
    Context ctx;

    std::vector<Link> port_links;
    std::vector<Link> knob_links;

    std::vector<float> positions; // base knob positions, from position_start[m]
    std::vector<std::uint32_t> position_start;
    std::vector<std::vector<KnobInput>> knob_inputs;
    std::vector<std::vector<Feed>> feeds;
    std::vector<KnobMod> knob_mods; // from knob_mod_start[m] to knob_mod_start[m + 1]
    std::vector<std::uint32_t> knob_mod_start;
    std::vector<KnobSource> knob_sources;

    // Slots. One extra output slot at the end always reads 0 and one extra input
    // slot takes what out-of-range cables would add.
    std::vector<std::uint32_t> out_start;
    std::vector<float> out_values;
    std::vector<std::uint32_t> in_start;
    std::vector<float> in_values;
    std::vector<float> normals;
    std::vector<Gather> gathers;
    std::vector<std::uint32_t> gather_start;
    std::unique_ptr<bool[]> connected;          // from connected_start[m], n_in flags
    std::vector<std::uint32_t> connected_start; // n + 1 offsets
    std::vector<Step> steps;

    std::vector<std::size_t> midi_takers;
    std::vector<std::size_t> midi_senders;
    std::vector<module::Sent> midi_out;

    std::vector<std::size_t> output_modules;
    bool reads_channels = false;

    std::vector<std::span<const LightDesc>> lights_of;
    std::vector<Meter> meters;
    std::vector<float> meter_values;
    std::vector<std::size_t> meter_start;

    // Voice settings that evaluation reads.
    std::uint32_t channel_mask = 0;
    float glide_rate = 0.0f; // semitones per second
    float vibrato_depth = 0.0f;
    float vibrato_rate = 0.0f;       // hertz
    std::uint8_t vibrato_source = 0; // 0 none, 1 pressure, 2 wheel
    std::uint8_t gate_event = 0;     // 0 none, 1 gate on, 2 retrigger

private:
    void evaluate_sample(std::size_t f, float decay, const ChannelBuffers* in, std::size_t from,
                         ChannelBuffers& out, float& peak, std::uint32_t& mask);
    // The three parts of one sample: before the steps, one step, after the steps.
    void begin_sample(std::size_t f, const ChannelBuffers* in, std::size_t from);
    void run_step(const Step& s);
    void end_sample(std::size_t f, float decay, ChannelBuffers& out, float& peak,
                    std::uint32_t& mask);
    // The vibrato's depth now, in semitones, from its source.
    float vibrato_amount() const;
    // The context's own movement over one sample, without the modules.
    void advance_context(std::size_t f, const ChannelBuffers* in, std::size_t from);
    void count_sample();
    // Works out the knobs of module m that cables drive and hands each one that
    // moved to set(knob, value); output slot k is read at outs[k x stride].
    template <class Set>
    void apply_knob_mods(std::size_t m, const float* outs, std::size_t stride, Set set);
    // The same, one sample at a time, for the module's own type.
    [[gnu::noinline]] void drive_knobs(std::size_t m, std::uint8_t fixed);
    // Tags the steps of module m for its current type.
    void retag(std::size_t m);
    void tag(Step& s) const;

    // Evaluation in blocks of frames: each step runs over a whole block before
    // the next one. It gives the same samples as evaluation one sample at a time
    // when no cable runs backwards in the order, nothing sends MIDI, and every
    // module is of a kind that reads no more of the context than stays fixed
    // within a call (rate, dt, note, velocity ...) and, set for each frame, the
    // gate, the pitch, the sample count and the beat. Each slot holds its block
    // of frames.
    // At prepare(): whether the cables allow it, and the block slots.
    void plan_blocks();
    // After the modules' types may have changed: whether the kinds still allow it.
    void check_block_kinds();
    bool kinds_allow_blocks() const;
    // Evaluates the group (up to `together` graphs, each in blocks, with steps
    // of the same kinds) in blocks, adding into `out` in the group's order;
    // peaks[v] rises to the largest sample graph v wrote.
    static void process_blocks(std::span<Graph* const> group, const ChannelBuffers* in,
                               std::size_t from, std::size_t frames, ChannelBuffers& out,
                               std::span<float> peaks);
    static bool blocks_alike(std::span<Graph* const> group);
    static void run_block_step(std::span<Graph* const> group, std::size_t i, std::size_t start,
                               std::size_t n);
    template <class Kind, std::size_t Ins, std::size_t Outs>
    static void run_frames(std::span<Graph* const> group, std::size_t i, std::size_t n);
    // A step of a kind that runs the group's voices side by side, one lane
    // each; false, with nothing done, when the step can't run so in this block.
    template <class Kind>
    static bool run_lanes(std::span<Graph* const> group, std::size_t i, std::size_t n);
    // A step of a kind without state between frames, each voice's block in one
    // pass; false, with nothing done, when a cable drives one of its knobs.
    template <class Kind>
    static bool run_stateless(std::span<Graph* const> group, std::size_t i, std::size_t n);
    // A step of framed kinds: each frame's tick through the interface.
    static void run_framed(std::span<Graph* const> group, std::size_t i, std::size_t start,
                           std::size_t n);
    // A step of a module that ticks frames: one call per run of frames
    // between knob moves.
    void run_module_frames(const Step& s, std::size_t n);
    // The same step of every voice of the group in one call of the first
    // voice's module; false, with nothing done, where it can't.
    static bool run_voices(std::span<Graph* const> group, std::size_t i, std::size_t n);
    // The context's movement over the n frames of a block from `start`, and
    // the gate, pitch and beat of each frame.
    void advance_block(std::size_t start, std::size_t n, const ChannelBuffers* in,
                       std::size_t from);
    // The context of frame f of the block, as evaluation one sample at a time shows it.
    void frame_context(std::size_t f);
    void gather_block(const Step& s, std::size_t n);
    void run_keyboard(const Step& s, std::size_t n);
    void add_block_output(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                          std::uint32_t& mask) const;
    // The same for output modules of any kind, from the frames they wrote.
    void add_block_channels(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                            std::uint32_t& mask) const;
    void meter_block(std::size_t n, float decay);
    void compute_gain(std::size_t from, std::size_t from_port, std::size_t to, std::size_t input,
                      float amount, float& gain, float& offset) const;
    std::uint32_t zero_slot() const { return static_cast<std::uint32_t>(out_values.size() - 1); }
    std::uint32_t scratch_slot() const { return static_cast<std::uint32_t>(in_values.size() - 1); }

    double beat_step_ = 0.0; // beats per sample in the block being evaluated

    bool block_shape_ = false;      // no cable runs backwards, nothing sends MIDI
    bool by_block_ = false;         // and every kind allows it
    std::vector<float> block_ins_;  // input slot k's frames from k x block_frames
    std::vector<float> block_outs_; // the same for the output slots
    std::array<float, block_frames> block_gates_{};
    // Per frame of the block: the context's pitch and beat, and the sample count of frame 0.
    std::array<float, block_frames> block_pitches_{};
    std::array<double, block_frames> block_beats_{};
    std::uint64_t block_count_ = 0;
    // Every output module is a custom stereo output, whose inputs are what it adds.
    bool stereo_outputs_ = true;
    // Else each output module's rank among output_modules (no_rank for the other
    // modules) and the channel frames it wrote: rank x block_frames + frame, 20 each.
    static constexpr std::uint32_t no_rank = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> output_rank_;
    std::vector<float> block_channels_;
};

} // namespace rovivev::graph
