#pragma once

// The interface every running module implements, whatever made it: the
// built-in factory, a Faust script or a native library.
//
// Ownership: a module is held through `module::Box`, a std::unique_ptr with a
// small deleter. `module::make<T>(...)` allocates an owned module; a kind whose
// type has no fields is handed out by `module::stateless<T>()`, which points at
// one process-wide instance and whose deleter does nothing, so making it never
// allocates. Both behave the same to the holder: move it, swap it, drop it. A
// null Box means "no module".
//
// Real-time rule: every operation the audio thread calls (tick, set_param,
// set_mode, key_event, midi, take_midi, knob_moves, lights, write_channels and
// the queries) must not lock, wait, allocate or free.

#include "rovivev/context.hpp"
#include "rovivev/function_ref.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace rovivev::module {

// Receives one outgoing MIDI message (1 to 3 bytes).
using MidiSink = FunctionRef<void(std::span<const std::uint8_t>)>;
// Receives (knob index, input index, offset in knob units).
using KnobReport = FunctionRef<void(std::size_t, std::size_t, float)>;

// A run of frames handed to Module::tick_frames: the context stays as it is
// within the run but for the gate and the pitch, given here for each frame,
// and the sample count, which is the context's own at the first frame and
// counts on by one a frame (the context's own gate, pitch and beat are those
// of no particular frame).
struct Frames {
    static constexpr std::size_t max = 64; // frames in one run at most
    std::size_t count = 0;
    std::span<const float> gates;   // count values
    std::span<const float> pitches; // count values
};

// One voice's part of a call for several voices: its inputs and outputs as
// tick_frames() takes them, its frames and its context.
struct VoiceRun {
    std::span<const float* const> in;
    std::span<float* const> out;
    Frames frames;
    const Context* ctx = nullptr;
};

class Module {
public:
    virtual ~Module() = default;

    // The module's own port counts; a graph sizes its slots from them.
    virtual std::size_t n_in() const = 0;
    virtual std::size_t n_out() const = 0;
    // Computes one sample. `in` holds max(n_in, 1) values, `out` max(n_out, 1).
    virtual void tick(std::span<const float> in, std::span<float> out, const Context& ctx) = 0;
    // True when tick_frames() computes a run of frames as that many ticks would.
    virtual bool ticks_frames() const { return false; }
    // Computes frames.count samples in one call, no knob moving among them:
    // input j's frames at in[j][0 ...], output j's at out[j][0 ...], as many
    // pointers as n_in() and n_out(). Only for modules that tick frames.
    virtual void tick_frames(std::span<const float* const> /*in*/, std::span<float* const> /*out*/,
                             const Frames& /*frames*/, const Context& /*ctx*/) {}
    // True when tick_voices() may take the runs of several voices (of a module
    // that ticks frames).
    virtual bool ticks_voices() const { return false; }
    // The runs of several voices' modules of this module's own type (this one
    // first), as tick_frames() would compute each, worked side by side; false,
    // with nothing done, leaves each to tick_frames(). The runs are of one
    // length, with no knob moving among their frames.
    virtual bool tick_voices(std::span<Module* const> /*voices*/,
                             std::span<const VoiceRun> /*runs*/) {
        return false;
    }
    // True for a router: a module without state, reading nothing of the
    // context, each of whose outputs follows in the same frame from some of
    // its inputs only. A graph follows a loop through a router output by
    // output, and may work its outputs apart with tick_routes().
    virtual bool routes() const { return false; }
    // Of a router: bit j set for each input j that output `out` reads, as its
    // knobs stand.
    virtual std::uint64_t route_inputs(std::size_t /*out*/) const { return ~std::uint64_t{0}; }
    // Of a router: frames `first` to `first + count` of the outputs whose bits
    // are set in `outputs` alone, reading only their inputs; pointers as
    // tick_frames() takes them, the other outputs' left as they are.
    virtual void tick_routes(std::uint64_t /*outputs*/, std::span<const float* const> /*in*/,
                             std::span<float* const> /*out*/, std::size_t /*first*/,
                             std::size_t /*count*/) {}
    // Of a module that ticks frames: bit j set for each input j that it can
    // take after the rest of a run, frame by frame, as a loop of cables feeds
    // it. begin_frames() works out the run as tick_frames() would but for
    // those inputs (whose frames are not there yet); end_frame() then
    // finishes frame f of the run from their values at in[j][f], writing that
    // frame's outputs. Together, frame after frame, they give what
    // tick_frames() gives.
    virtual std::uint64_t late_inputs() const { return 0; }
    virtual void begin_frames(std::span<const float* const> /*in*/, const Frames& /*frames*/,
                              const Context& /*ctx*/) {}
    virtual void end_frame(std::size_t /*f*/, std::span<const float* const> /*in*/,
                           std::span<float* const> /*out*/) {}
    // A knob moved: its real value (ParamSpec::to_real of the stored value).
    virtual void set_param(std::size_t /*knob*/, float /*value*/) {}
    // A mode changed: its value, already limited to count - 1.
    virtual void set_mode(std::size_t /*mode*/, std::uint8_t /*value*/) {}
    // The file or text the module plays from; a message means it was not taken.
    virtual std::optional<std::string> set_file(std::string_view /*path*/) { return std::nullopt; }
    virtual std::optional<std::string> set_text(std::string_view /*text*/) { return std::nullopt; }
    // Back to the start state, as when a free voice starts a note; a module
    // sounding a note on the MIDI output queues its note-off.
    virtual void reset() {}
    // Seeds the module's random state, so that each voice and module has its own.
    virtual void seed(std::uint32_t /*seed*/) {}
    // One flag per input, true where a cable is plugged in; valid during the call only.
    virtual void set_connected(std::span<const bool> /*connected*/) {}
    // A key pressed or let go anywhere on the keyboard, whichever voice plays it.
    virtual void key_event(std::uint8_t /*key*/, bool /*on*/, float /*velocity*/) {}
    // How far the current inputs move knobs, for the editor's display.
    virtual void knob_moves(std::span<const float> /*in*/, const Context& /*ctx*/,
                            KnobReport /*report*/) {}
    // Raw MIDI input: a module that takes it gets every incoming message.
    virtual bool takes_midi() const { return false; }
    virtual void midi(std::span<const std::uint8_t> /*message*/) {}
    // MIDI output: the graph collects what a sending module queued after each sample.
    virtual bool sends_midi() const { return false; }
    virtual void take_midi(MidiSink /*sink*/) {}
    // The lamps the editor shows on the module, written after each block.
    virtual std::size_t n_lights() const { return 0; }
    virtual void lights(std::span<float> /*out*/) {}
    // A handle to state shared with the editor; 0 for none.
    virtual std::uint64_t view() const { return 0; }
    // True when the engine's output should go through its soft limiter.
    virtual bool limits_output() const { return false; }
    // Adds the module's output into the channel frame.
    virtual void write_channels(std::span<float, Context::channel_count> /*frame*/) {}
    // How the graph treats the module: 0 ordinary, 1 output module, 2 input module.
    virtual std::uint8_t role() const { return 0; }
    // True for a module whose own code may stop it while it plays (a
    // script's); the engine then asks stopped() after every block.
    virtual bool may_stop() const { return false; }
    // Why the module stopped while it played, a text that lasts as long as
    // the program ("integer division by zero"); null while it plays. A
    // stopped module isn't carried into the next engine built: that engine's
    // fresh instance plays in its place.
    virtual const char* stopped() const { return nullptr; }
};

enum Role : std::uint8_t { ordinary = 0, output = 1, input = 2 };

// Deletes owned modules; leaves shared stateless instances alone.
struct Release {
    bool owned = true;
    void operator()(Module* m) const noexcept {
        if (owned)
            delete m;
    }
};

using Box = std::unique_ptr<Module, Release>;

template <class T, class... Args> Box make(Args&&... args) {
    return Box(new T(std::forward<Args>(args)...), Release{true});
}

// The one shared instance of a type without fields; allocates nothing.
template <class T> Box stateless() {
    static_assert(std::is_base_of_v<Module, T> && sizeof(T) == sizeof(Module),
                  "only types without fields of their own may be shared");
    static T instance;
    return Box(&instance, Release{false});
}

// One outgoing MIDI message with its frame in the block.
struct Sent {
    std::uint32_t time = 0;
    std::uint8_t len = 0;
    std::array<std::uint8_t, 3> bytes{};

    // The message's bytes; a length above 3 reads as 3.
    std::span<const std::uint8_t> message() const { return {bytes.data(), len < 3 ? len : 3u}; }
};

// A module's queue of outgoing MIDI for the current sample.
struct Outbox {
    static constexpr std::size_t capacity = 4;

    std::uint8_t count = 0;
    std::array<std::array<std::uint8_t, 3>, capacity> messages{};
    std::array<std::uint8_t, capacity> lengths{};

    // Queues a message (cut to 3 bytes); a fifth one in the same sample is dropped.
    bool push(std::span<const std::uint8_t> message);
    // Hands every queued message to the sink, in order, and empties the queue.
    void drain(MidiSink sink);
};

} // namespace rovivev::module
