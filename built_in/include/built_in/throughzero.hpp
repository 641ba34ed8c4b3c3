#pragma once

// ThroughZero: an oscillator with exponential pitch and linear FM that may
// run backwards through zero hertz ("TZ") or stop there ("Lin").

#include "kelvane_module/abi.hpp"
#include "kelvane_module/module.hpp"

#include <atomic>
#include <cstdint>
#include <span>

namespace throughzero {

class ThroughZero : public kelvane_module::Module {
public:
    explicit ThroughZero(float sample_rate);

    static kelvane_module::Spec spec();
    void tick(std::span<const float> in, std::span<float> out);
    void set_param(std::uint32_t index, float value);
    void reset();

private:
    float rate_;
    float phase_ = 0;
    std::atomic<float> tune_{0};
    std::atomic<float> fine_{0};
    std::atomic<float> index_{1};
    std::atomic<float> exp_{0};
    std::atomic<bool> through_zero_{true};
    bool sync_high_ = false;
};

KELVANE_MODULE_ENTRY_POINTS(ThroughZero)

} // namespace throughzero
