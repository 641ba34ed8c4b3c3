#pragma once

// What a playing engine shows the editor: module lights, output values, view
// handles and live knob positions. The engine writes the values at the end of
// every block; the editor reads them at any time, by module id, without locks.
// Each value is one relaxed atomic word, so a reader sees it either before or
// after a block's write. The maps and sizes never change after construction.

#include "rovivev/param_key.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovivev {

// A fixed number of values, each read and written whole.
template <class T> class AtomicValues {
public:
    AtomicValues() = default;
    AtomicValues(std::size_t n, T initial)
        : values_(std::make_unique<std::atomic<T>[]>(n)), size_(n) {
        for (std::size_t i = 0; i < n; ++i)
            values_[i].store(initial, std::memory_order_relaxed);
    }
    std::size_t size() const { return size_; }
    T load(std::size_t i) const { return values_[i].load(std::memory_order_relaxed); }
    void store(std::size_t i, T v) { values_[i].store(v, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<T>[]> values_;
    std::size_t size_ = 0;
};

class Lights {
public:
    // A module's values: `count` entries from `start` on.
    struct Range {
        std::size_t start = 0;
        std::size_t count = 0;
    };

    // A module whose own code may stop it while it plays (a script's), with
    // the words that name it in the patch's notes.
    struct Stoppable {
        std::uint32_t module = 0;
        std::string name;
    };

    // The tables the engine builds; the values start at 0, the knobs at NaN.
    struct Layout {
        std::unordered_map<std::uint32_t, Range> light_at;
        std::unordered_map<std::uint32_t, Range> output_at;
        std::unordered_map<std::uint32_t, std::size_t> view_at;
        std::unordered_map<ParamKey, std::size_t, ParamKeyHash> knob_at;
        std::size_t lights = 0;
        std::size_t outputs = 0;
        std::size_t views = 0;
        std::size_t knobs = 0;
        std::size_t voices = 1; // handles per view entry in voice_views
        std::vector<Stoppable> stoppable;
    };

    explicit Lights(Layout layout);

    // Light `index` of a module; none when the module has no such light.
    std::optional<float> find(std::uint32_t module, std::size_t index) const;
    // The same, 0 for none.
    float get(std::uint32_t module, std::size_t index) const;
    // The shown value of output `index` of a module.
    std::optional<float> output(std::uint32_t module, std::size_t index) const;
    // The live position 0..1 of a knob; none before a value was reported.
    std::optional<float> knob(std::uint32_t module, std::uint64_t knob) const;
    // The module's view handle in the shown voice (or the effects area).
    std::optional<std::uint64_t> view(std::uint32_t module) const;
    // The module's distinct view handles: the shown voice's first, then every
    // voice's in voice order.
    std::vector<std::uint64_t> views(std::uint32_t module) const;
    // The patch's notes on its modules that stopped while they played, in
    // patch order: "FX area: Asin: stopped while playing: integer division
    // by zero".
    std::vector<std::string> stop_notes() const;

    AtomicValues<float> lights;
    AtomicValues<float> outputs;
    AtomicValues<std::uint64_t> view_handles; // one per view entry
    AtomicValues<std::uint64_t> voice_views;  // `voices` per view entry
    AtomicValues<float> knobs;
    // Why each of `stoppable` stopped, a text of the program's own; null
    // while it plays.
    AtomicValues<const char*> stops;
    std::size_t voices = 1;
    std::unordered_map<std::uint32_t, Range> light_at;
    std::unordered_map<std::uint32_t, Range> output_at;
    std::unordered_map<std::uint32_t, std::size_t> view_at;
    std::unordered_map<ParamKey, std::size_t, ParamKeyHash> knob_at;
    std::vector<Stoppable> stoppable;
};

} // namespace rovivev
