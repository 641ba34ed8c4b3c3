#pragma once

// The one record through which the editor, the worker thread and the audio
// thread of a plug-in instance meet: lock-free queues for small frequent
// messages, slots behind locks for large objects that change rarely (the audio
// thread only ever tries those locks), the play state, and atomic cells that
// one side writes and the other samples.

#include "kelplugin/engine.hpp"
#include "kelplugin/messages.hpp"
#include "kelplugin/patch_info.hpp"
#include "kelplugin/state.hpp"
#include "keyboards/event.hpp"
#include "rovivev/patch/patch.hpp"

#include <boost/lockfree/queue.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace kelplugin {

// A bounded multi-producer multi-consumer queue whose slots all live inside
// it: push fails when full, pop finds nothing when empty, neither waits nor
// allocates.
template <class T, std::size_t N>
using Queue = boost::lockfree::queue<T, boost::lockfree::capacity<N>>;

// A value behind its own lock.
template <class T, class Mutex = std::mutex> struct Slot {
    mutable Mutex lock;
    T value{};
};

// Receives the state bytes the host should save next; the plug-in framework
// side implements it.
class StatePublisher {
public:
    virtual ~StatePublisher() = default;
    virtual void publish(std::vector<std::uint8_t> bytes) = 0;
};

// Request bits of Shared::requests.
inline constexpr std::uint8_t request_rebuild = 1;
inline constexpr std::uint8_t request_rescan = 4;

struct Shared {
    Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    // --- queues ---------------------------------------------------------
    Queue<keyboards::Event, 512> notes;
    Queue<ParamEdit, 1024> params;
    Queue<AmountEdit, 256> amounts;
    Queue<KnobMove, 256> knob_moves;
    Queue<DialMove, 64> dial_moves;

    // --- slots ----------------------------------------------------------
    struct Pending {
        std::unique_ptr<Engine> engine;
        bool carry_modules = false;
        std::uint64_t stamp = 0; // PlayState::stamp when the engine took its dials
    };
    struct Published {
        std::uint64_t generation = 0;
        std::shared_ptr<const rovivev::patch::Patch> patch;
        std::uint64_t stamp = 0; // PlayState::stamp of the build that published it
    };

    Slot<std::optional<PatchFile>, std::shared_mutex> file;
    Slot<std::optional<std::vector<std::uint8_t>>> loaded;
    // Notified whenever `loaded` empties.
    std::condition_variable_any loaded_left;
    Slot<PatchInfo> info;
    Slot<std::shared_ptr<StatePublisher>> publisher;
    Slot<std::unique_ptr<Engine>> retired;
    Slot<std::shared_ptr<const rovivev::Lights>> lights_slot;
    Slot<std::optional<Pending>> pending;
    Slot<Published> published;

    PlayState play;

    // Held by whoever builds an engine for the kept patch and hands it over
    // (the worker, from reading what to build until the hand-over; an
    // offline block that settles), so that an engine built meanwhile never
    // follows the one an offline render starts with.
    std::mutex building;

    // --- atomic cells ---------------------------------------------------
    std::array<std::atomic<float>, macro_count> macros{};
    std::atomic<std::uint64_t> changes{0};
    std::array<std::atomic<std::uint32_t>, 2> window{};
    std::atomic<std::size_t> engine_block{0};
    std::atomic<std::size_t> host_block{0};
    std::atomic<std::uint64_t> publish_count{0};
    std::atomic<double> clock_beats{0.0};
    std::array<std::atomic<float>, 2> peak{};
    std::atomic<std::uint64_t> busy_ns{0};
    std::atomic<std::uint64_t> audio_ns{0};
    std::atomic<std::uint64_t> seen_generation{0};
    // How many changes of sample and user wavetable files the worker heard
    // of: the caches serve every instance, and each instance keeps its own
    // count, so that it hears every change whichever instance looks first.
    std::atomic<std::uint64_t> seen_samples{0};
    std::atomic<std::uint64_t> seen_tables{0};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<std::uint32_t> variation{1};
    std::atomic<float> engine_rate{0.0f};
    std::atomic<float> host_rate{0.0f};
    std::atomic<float> tempo{120.0f};
    std::atomic<float> peak_load{0.0f};
    std::atomic<std::uint32_t> learned_cc{0};
    std::atomic<std::uint8_t> requests{0};
    std::atomic<bool> want_96k{true};
    std::atomic<bool> clock_running{false};

    // --- operations -----------------------------------------------------

    // Offers a newly built engine to the audio thread; a waiting one that was
    // not adopted yet is dropped (on the caller's thread). An engine built
    // before a saved record came never replaces one built for it: it is
    // dropped itself.
    void hand_over(std::unique_ptr<Engine> engine, bool carry_modules, std::uint64_t stamp);
    void show_lights(const Engine& engine);
    std::shared_ptr<const rovivev::Lights> lights() const;
    // Makes the patch the playing one for the editor, unless it was built
    // before a saved record that a published patch was built for came (a
    // reset's build that the worker's build for the record overtook): false
    // then, and nothing changes.
    bool publish(PatchInfo info, rovivev::patch::Patch patch, std::uint64_t stamp);
    // The saved-state record of the kept file, the play state and the window.
    std::vector<std::uint8_t> kept_bytes() const;
    // The record to save now: one that still waits in `loaded` for the worker
    // (a host's state, or the standalone program's session) as it came, else
    // kept_bytes(). The slots it will fill are still empty meanwhile.
    std::vector<std::uint8_t> bytes_to_save() const;
    // Drops a record that still waits for the worker, so it is never applied
    // over a patch the user chose since.
    void drop_waiting();
    // Frees the engine the audio thread retired, if any (not on the audio thread).
    void free_retired();
    // Sets request bits (never clears).
    void request(std::uint8_t bits) { requests.fetch_or(bits, std::memory_order_relaxed); }
    // A copy of the kept patch file.
    std::optional<PatchFile> kept_file() const;
};

// Raises an atomic cell to v when v is larger (a NaN never raises).
template <class T> void raise(std::atomic<T>& cell, T v) {
    T cur = cell.load(std::memory_order_relaxed);
    while (v > cur && !cell.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
    }
}

// The built-in default patch "Default Voice"; it always reads.
const rovivev::patch::Patch& default_patch();

} // namespace kelplugin
