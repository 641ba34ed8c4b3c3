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
    // In blocks of frames: where in the block's output frames the frame read
    // at frame 0 lies (a frame earlier for a source later in the order).
    std::uint32_t block_at = 0;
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
    // The only cable into its input: with gain 1 and offset 0 it copies, the
    // input then being the value as it is (a -0 too) rather than 0 + the value.
    bool alone = false;
    bool copies = false;
    // The source comes at or after its destination in the order: it gives the
    // sample before.
    bool late = false;

    void update_copies() { copies = alone && gain == 1.0f && offset == 0.0f; }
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
    bool copies_only = false; // every cable into the module copies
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

    // The master clock's position: `frames` frames, counted while it runs,
    // after the position `from`, at the context's tempo. A position counted
    // so hangs on no call's length; evaluation counts on from here.
    void set_beat(double from, std::uint64_t frames);

    // Takes over the playing state of `old`: its context, and every module that
    // is still the same module of the patch: same id, kind, legacy type, file,
    // output count and text (the text may differ for the ids in `follow`).
    // A module that stopped while it played stays behind: the new graph's own
    // instance of it starts afresh.
    void carry_from(Graph& old, const patch::Patch& new_patch, const patch::Patch& old_patch,
                    std::span<const std::uint32_t> follow);
    // Takes over the old graph's context alone (rates may differ).
    void carry_context_from(const Graph& old);

    std::size_t size() const { return modules.size(); }
    // True while a whole block of frames runs through one step before the next.
    bool evaluates_in_blocks() const { return by_block_; }
    // True when module m, evaluated in blocks, is on a loop of cables and so
    // runs frame by frame within each block.
    bool on_loop(std::size_t m) const;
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
    // Before a call: counts the beat on from the position set, or from the
    // context's own when something else set it.
    void take_clock();
    // Works out the knobs of module m that cables drive and hands each one that
    // moved to set(knob, value); a source is read at outs[its slot], or in
    // blocks at outs[its block_at] (outs then at the frame's place).
    template <class Set>
    void apply_knob_mods(std::size_t m, const float* outs, bool blocks, Set set);
    // The same, one sample at a time, for the module's own type.
    [[gnu::noinline]] void drive_knobs(std::size_t m, std::uint8_t fixed);
    // Tags the steps of module m for its current type.
    void retag(std::size_t m);
    void tag(Step& s) const;

    // Evaluation in blocks of frames: each step runs over a whole block before
    // the next one. It gives the same samples as evaluation one sample at a time
    // when nothing sends MIDI and every module is of a kind that reads no more
    // of the context than stays fixed within a call (rate, dt, note, velocity
    // ...) and, set for each frame, the gate, the pitch, the sample count and
    // the beat. Each slot holds its block of frames.
    //
    // A cable whose source comes at or after its destination in the order
    // carries the sample before: in blocks, the frames read start one earlier,
    // at the frame kept before each output slot's block. Modules whose cables
    // run in a circle (a loop) run frame by frame, in the order, as one item
    // of the block; everything else runs a block at a time, in an order where
    // each item comes after what it reads. A router's outputs count one by
    // one, so that a loop through it takes in only the outputs on the loop.
    struct BlockItem {
        std::uint32_t first = 0; // the step, or the loop's first member
        std::uint32_t count = 0; // 0 for a step, else the loop's members
        // Of a router's step: the outputs worked here and the inputs they read.
        std::uint64_t outputs = ~std::uint64_t{0};
        std::uint64_t inputs = ~std::uint64_t{0};
        bool operator==(const BlockItem&) const = default;
    };
    struct LoopMember {
        std::uint32_t step = 0;
        std::uint64_t outputs = ~std::uint64_t{0};
        std::uint64_t inputs = ~std::uint64_t{0};
        bool router = false;
        // A module whose only inputs from the loop it takes late: the rest of
        // the block's run before the loop, each frame's end in it.
        std::uint64_t late = 0;
        bool operator==(const LoopMember&) const = default;
    };
    // At prepare(): the block slots, whether the kinds allow blocks, and the items.
    void plan_blocks();
    // Which cables carry the sample before: fixed by the order.
    void mark_late();
    // The items from the cables and the routers' routes as they stand; sized
    // at prepare(), so that planning again allocates nothing.
    void size_plan();
    void plan_items();
    // Plans the items again when a router's routes changed.
    void follow_routes();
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
    static void run_item(std::span<Graph* const> group, const BlockItem& item, std::size_t start,
                         std::size_t n);
    // A router's outputs of the item over n frames.
    void run_routes(const BlockItem& item, std::size_t n);
    // The item's loop, frame by frame; each frame's members in the order,
    // the group's voices side by side.
    static void run_loop(std::span<Graph* const> group, const BlockItem& item, std::size_t n);
    // Before the loop's frames: each member's frames, and the runs of its late members begun.
    void begin_loop(const BlockItem& item, std::size_t n);
    void loop_frame(const LoopMember& member, std::size_t f);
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
    // The cables into the step's inputs whose bits are set in `inputs`.
    void gather_block(const Step& s, std::size_t n, std::uint64_t inputs = ~std::uint64_t{0});
    // The frames of input slot `slot` in the block: a copying cable's own
    // source, else the slot's block.
    const float* block_in(std::uint32_t slot) const {
        const std::uint32_t source = in_source_[slot];
        return source == no_source ? block_ins_.data() + slot * block_frames
                                   : block_outs_.data() + source;
    }
    // The block's frames of output slot `slot`; the frame before the block at [-1].
    float* block_out(std::uint32_t slot) { return block_outs_.data() + slot * out_stride + 1; }
    const float* block_out(std::uint32_t slot) const {
        return block_outs_.data() + slot * out_stride + 1;
    }
    // The frames a cable reads from output slot `slot`, one earlier when late.
    const float* read_from(std::uint32_t slot, bool late) const { return block_out(slot) - late; }
    // Before each block: the frame before it for every output slot.
    void keep_frame_before(std::size_t start);
    void run_keyboard(const Step& s, std::size_t n);
    // Adds the block's frames of the output modules into `out` from their
    // inputs, when every output module adds its inputs (times a gain) into
    // fixed channels; the peak and the channels heard as add_frame() finds them.
    void add_block_output(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                          std::uint32_t& mask) const;
    // The same for output modules of any kind, from the frames they wrote.
    void add_block_channels(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                            std::uint32_t& mask) const;
    void meter_block(std::size_t n, float decay);
    // After the gains of module m's cables changed: which of them copy; true
    // when all do.
    bool note_copies(std::size_t m);
    void compute_gain(std::size_t from, std::size_t from_port, std::size_t to, std::size_t input,
                      float amount, float& gain, float& offset) const;
    std::uint32_t zero_slot() const { return static_cast<std::uint32_t>(out_values.size() - 1); }
    std::uint32_t scratch_slot() const { return static_cast<std::uint32_t>(in_values.size() - 1); }

    // The beat: beat_after(clock_from_, clock_frames_, clock_tempo_, rate).
    double clock_from_ = 0.0;
    std::uint64_t clock_frames_ = 0;
    double clock_tempo_ = std::numeric_limits<double>::quiet_NaN();

    bool block_shape_ = false;     // nothing sends MIDI
    bool by_block_ = false;        // and every kind allows it
    std::vector<float> block_ins_; // input slot k's frames from k x block_frames
    // Output slot k's frames from k x out_stride + 1, the frame before the block before them.
    static constexpr std::size_t out_stride = block_frames + 1;
    std::vector<float> block_outs_;
    // Per input slot: where in block_outs_ the frames that a copying cable
    // reads start, or no_source.
    static constexpr std::uint32_t no_source = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> in_source_;
    bool any_late_ = false; // some cable carries the sample before
    std::vector<BlockItem> items_;
    std::vector<LoopMember> loop_members_;
    // Per input and output slot of a loop's member: its frames in the block,
    // set before each block.
    std::vector<const float*> loop_ins_;
    std::vector<float*> loop_outs_;
    // Per output slot: the inputs a router reads for it, as last planned.
    std::vector<std::uint64_t> routes_;
    std::vector<std::uint32_t> routers_; // the steps of routers
    // Planning: per output slot its step; per step its nodes (one, or one
    // per output of a router), the nodes' reads, and the work of finding the loops.
    struct Plan {
        std::vector<std::uint32_t> writer;
        std::vector<std::uint32_t> node_start, node_step, edge_start, edges;
        std::vector<std::uint32_t> index, low, stack, order;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> path;
        std::vector<std::uint8_t> on_stack;
        std::vector<std::uint8_t> split;
        std::vector<std::uint32_t> part; // each node's strongly connected part, once found
    };
    Plan plan_;
    std::array<float, block_frames> block_gates_{};
    // Per frame of the block: the context's pitch and beat, and the sample count of frame 0.
    std::array<float, block_frames> block_pitches_{};
    std::array<double, block_frames> block_beats_{};
    std::uint64_t block_count_ = 0;
    // Every output module adds its inputs, or its inputs times a gain that stays
    // within a block, into fixed channels.
    bool block_outputs_ = true;
    std::vector<std::uint8_t> output_kinds_; // the tag of each output module's type
    // Else each output module's rank among output_modules (no_rank for the other
    // modules) and the channel frames it wrote: rank x block_frames + frame, 20 each.
    static constexpr std::uint32_t no_rank = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> output_rank_;
    std::vector<float> block_channels_;
};

} // namespace rovivev::graph
