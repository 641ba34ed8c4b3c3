#pragma once

// What the built-in modules share around their knobs and stereo inputs.

#include "kelvane_module/spec.hpp"

#include <atomic>
#include <cmath>
#include <span>
#include <string>
#include <utility>

namespace built_in {

// A knob that moves exponentially over its range, with a unit.
inline kelvane_module::Param exp_knob(std::string name, float min, float max, float default_value,
                                      std::string unit) {
    kelvane_module::Param p(std::move(name), min, max, default_value);
    p.unit(std::move(unit));
    p.scaling = kelvane_module::Scaling::exp;
    return p;
}

// Whether a cable reaches input "R" (index 1).
class RightInput {
public:
    void connected(std::span<const bool> inputs) {
        connected_.store(inputs.size() > 1 && inputs[1], std::memory_order_relaxed);
    }

    // L and R (L again while R is open); a sample that is not finite counts as 0.
    std::pair<float, float> read(std::span<const float> in) const {
        const float l = std::isfinite(in[0]) ? in[0] : 0.0f;
        if (!connected_.load(std::memory_order_relaxed))
            return {l, l};
        return {l, std::isfinite(in[1]) ? in[1] : 0.0f};
    }
    bool is_connected() const { return connected_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> connected_{false};
};

} // namespace built_in
