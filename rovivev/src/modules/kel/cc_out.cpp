/*
 * Turns each patched input into a 7-bit value and queues a control change when that value differs
 * from the last one sent. Each input has its own countdown, which spaces out its messages.
 */
#include "modules/kel/cc_out.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::cc_out {

// At 48000 Hz this is 48 samples; very low rates still give 1.
CcOut::CcOut(float rate)
    : interval_(std::max<std::uint32_t>(numeric::sat_round<std::uint32_t>(rate / 1000.0f), 1)) {}

void CcOut::set_param(std::size_t knob, float value) {
    const auto v = static_cast<std::uint8_t>(std::min<std::uint32_t>(choice_index(value), 127));
    if (knob == 0) {
        // Only four bits are free for the channel in the status byte.
        channel_ = std::min<std::uint8_t>(v, 15);
    } else if (knob <= 4) {
        const std::size_t i = knob - 1;
        if (controller_[i] != v)
            last_sent_[i] = none; // send the current value again under the new number
        controller_[i] = v;
    }
}

void CcOut::set_connected(std::span<const bool> connected) {
    for (std::size_t i = 0; i < patched_.size(); ++i)
        patched_[i] = patched(connected, i);
}

void CcOut::tick(std::span<const float> in, std::span<float> /*out*/, const Context& ctx) {
    if (ctx.voice_index != 0)
        return; // one stream for the whole instrument
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t was = countdown_[i];
        countdown_[i] = was > 0 ? was - 1 : 0;
        // Sending is allowed again when the count goes from 1 to 0, exactly interval_ samples
        // after the last message.
        if (was > 1 || !patched_[i])
            continue;
        const float cv = in[i];
        const std::uint8_t value = std::isfinite(cv)
                                       ? numeric::sat_round<std::uint8_t>(
                                             numeric::clamp(cv / 10.0f * 127.0f, 0.0f, 127.0f))
                                       : 0;
        // none is outside the 7-bit range, so the first value is sent even if it is 0.
        if (value == last_sent_[i])
            continue;
        const std::array<std::uint8_t, 3> msg{static_cast<std::uint8_t>(0xB0 | channel_),
                                              controller_[i], value};
        outbox_.push(msg);
        last_sent_[i] = value;
        countdown_[i] = interval_;
    }
}

} // namespace rovivev::modules::kel::cc_out
