#pragma once

// What the sample players share: which sample of a bank a slot and the retired
// Sample input choose, and which level of a sample to read at a speed.

#include "rovivev/modules/kel/samples.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rovivev::modules::kel {

// (slot + round(12 x input)) modulo the bank's sample count, never negative.
inline std::uint64_t sample_index(std::uint64_t slot, float input, const samples::Bank& bank) {
    const auto n = static_cast<std::int64_t>(bank.samples.size());
    const std::int64_t offset = numeric::sat_round<std::int64_t>(12.0f * input) % n;
    std::int64_t i = (static_cast<std::int64_t>(slot % static_cast<std::uint64_t>(n)) + offset) % n;
    if (i < 0)
        i += n;
    return static_cast<std::uint64_t>(i);
}

// A Sample knob value as a slot: rounded and kept to 0..127.
inline std::uint64_t sample_slot(float value) {
    return numeric::sat_round<std::uint64_t>(numeric::clamp(value, 0.0f, 127.0f));
}

// Takes the bank of the samples entry `name` into `bank`; a message when it
// can't be loaded. A missing entry leaves `bank` empty without a message.
inline std::optional<std::string> load_bank(std::shared_ptr<const samples::Bank>& bank,
                                            std::string_view name) {
    bank.reset();
    auto loaded = samples::bank_if_there(name);
    if (!loaded)
        return loaded.error();
    bank = *std::move(loaded);
    return std::nullopt;
}

// x wrapped into [0, size); a value that is not a number reads as 0.
inline double wrap_into(double x, double size) {
    const double w = x - std::floor(x / size) * size;
    return w >= 0.0 && w < size ? w : 0.0;
}

} // namespace rovivev::modules::kel
