#pragma once

// The plug-in type that the plug-in framework drives: one per instance.

#include "kelplugin/block.hpp"
#include "kelplugin/engine.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/pool.hpp"
#include "kelplugin/shared.hpp"
#include "rovivev/resample.hpp"

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace kelplugin {

class Worker;

using Buffers8 = std::array<std::vector<float>, 8>;
using Decimators8 = std::array<rovivev::resample::Decimator, 8>;

// The outgoing side of a cross-fade.
struct Fade {
    Buffers8 wide;
    Buffers8 out;
    std::unique_ptr<Engine> old;
    std::size_t pos = 0;
    std::size_t len = 0;
    Decimators8 decimators;
};

// Notes held on the MIDI output, per channel.
struct MidiOut {
    std::array<std::bitset<128>, 16> held;

    // Turns the engine's messages of one span into host events.
    void send(std::span<const rovivev::module::Sent> sent, std::size_t start, std::size_t factor,
              std::size_t frames, EventSink* sink);
    // A note off at offset 0 for every held note.
    void release_all(EventSink* sink);
    // Marks the notes that these note-offs end as held, so that the next
    // release_all sends them.
    void hold_note_offs(std::span<const rovivev::module::Sent> offs);
};

// Renders one span through one engine: at factor 2 into `wide` and down through
// the decimators.
void render(Engine& engine, std::size_t factor, std::span<const std::span<const float>> inputs,
            Buffers8& wide, Decimators8& decimators, std::span<const std::span<float>> out,
            bool separate, workers::Pool* pool);

struct Bus {
    std::string_view name;
    bool main = true; // else an auxiliary (side-chain) bus
};
struct BusLayout {
    std::vector<Bus> inputs;
    std::vector<Bus> outputs;
};

// The built engine, the hash of the kept text, whether the kept play state
// went into it, the engine's stamp (PlayState::stamp) and the patch's own
// dial positions.
struct Playing {
    std::unique_ptr<Engine> engine;
    std::uint64_t hash = 0;
    bool restored = false;
    std::uint64_t stamp = 0;
    DialRows own{};
};
// Builds the engine for the kept patch and publishes the patch.
Playing build_playing(Shared& shared, std::size_t engine_block, float engine_rate);

class Kelvane {
public:
    explicit Kelvane(std::shared_ptr<Shared> shared);
    ~Kelvane();
    Kelvane(const Kelvane&) = delete;
    Kelvane& operator=(const Kelvane&) = delete;

    // Hands the publisher to Shared, starts the worker thread and takes the
    // voice threads.
    static std::unique_ptr<Kelvane> init(KelParams& params,
                                         std::shared_ptr<StatePublisher> publisher);

    // Prepares for the rate and block; the host processes again (`resume`).
    void reset(KelParams& params, double rate, std::uint32_t block);
    bool load_state(std::span<const std::uint8_t> bytes);
    // How long an offline block waits at most for a given state to be put
    // in place (the compiles of its scripts end by their own deadline).
    static constexpr std::chrono::seconds settle_deadline{30};
    void process(KelParams& params, const Block& block);
    // The host stopped processing, deactivated the plug-in or removes it:
    // an offline block waiting for its session returns at once, silent, and
    // no block waits until the host processes again. Called on the host's
    // threads while the audio thread may wait.
    void halt();
    // The host processes again: the next offline block waits for its
    // session as the first one after a reset does.
    void resume();
    static std::vector<BusLayout> bus_layouts();

    static constexpr std::uint32_t latency = 31;

    // For tests.
    const Engine* playing() const { return synth_.get(); }
    std::size_t factor() const { return factor_; }
    bool fading() const { return fade_.old != nullptr; }
    bool holding() const { return holding_ != nullptr; }
    std::size_t fade_length() const { return fade_.len; }

private:
    // Whether the engine runs at the host's rate or twice it, with blocks as
    // long as the last reset asked for.
    bool fits(const Engine& engine) const;
    void adopt(KelParams& params);
    // Builds the engine for the kept patch on the calling thread; it replaces
    // the playing one at once.
    void build_in_place(KelParams& params);
    // The first offline block after a reset or a given state: waits until
    // the state is in place, scans the modules folder, waits until the
    // patch's scripts have compiled, then plays an engine built from then on.
    // False when the host halted meanwhile: nothing changed then.
    bool settle(KelParams& params);
    void to_holding(std::unique_ptr<Engine> engine);
    void render_chunk(KelParams& params, const Block& block, std::size_t p, std::size_t n,
                      bool last, std::size_t& next_event, bool separate, workers::Pool* pool);
    void apply(const HostEvent& e);
    void learn(std::uint8_t controller);
    void silence(const Block& block);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<workers::Pool> pool_;
    std::unique_ptr<Engine> synth_;
    std::unique_ptr<Engine> holding_;
    Fade fade_;
    std::size_t factor_ = 1;
    float host_rate_ = 0.0f;
    Buffers8 wide_;
    Buffers8 out_;
    std::array<std::vector<float>, 4> inputs_;
    std::array<std::vector<float>, 4> inputs_2x_;
    std::array<rovivev::resample::Interpolator, 4> interpolators_;
    Decimators8 decimators_;
    std::array<std::array<float, 31>, 8> delays_{};
    std::size_t delay_pos_ = 0;
    MidiOut midi_out_;
    std::unique_ptr<MidiDecoder> midi_in_;
    bool adopted_ = false;
    std::pair<std::uint8_t, std::size_t> last_voice_mode_{3, 0};
    std::int64_t last_variation_ = 1;
    std::array<float, macro_count> last_macros_{};
    bool last_run_ = false;
    bool rebuild_asked_ = true;
    bool stopped_ = true;
    bool plugin_ = false;
    // Set by reset and load_state (the host's thread), taken by the first
    // offline block.
    std::atomic<bool> unsettled_{true};
    // Asked to stop by `halt`; `resume` puts a fresh one in its place.
    std::mutex halt_lock_;
    std::stop_source halted_;
    Moves moves_{};

    friend class Worker;
};

} // namespace kelplugin
