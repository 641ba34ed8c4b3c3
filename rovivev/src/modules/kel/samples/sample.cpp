/*
 * Holds one decoded sound and reads it at fractional positions. The constructor trims the
 * interleaved values to whole frames, works out the lowest and highest value for each overview
 * column, and keeps the sound as level 0, with further levels each halved from the one before.
 * read() interpolates within the level its caller chooses.
 */
#include "rovivev/modules/kel/samples.hpp"

#include "rovivev/numeric.hpp"
#include "rovivev/resample.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::samples {

namespace {

constexpr double longest_seconds = 600.0;
constexpr double levels_up_to_seconds = 30.0;
constexpr std::uint64_t min_frames_to_halve = 64;

} // namespace

Sample::Sample(std::string name_, std::vector<float> samples, unsigned channels_, float rate_)
    : name(std::move(name_)), channels(channels_ == 0 ? 1 : channels_), rate(rate_) {
    // This uses the member, which is at least 1, not the argument, which may be 0; the divisions
    // below rely on it.
    const std::uint64_t keep = numeric::sat_cast<std::uint64_t>(
        static_cast<double>(channels) * (longest_seconds * static_cast<double>(rate)));
    // Only whole frames stay: seven values in stereo make three frames, and the last value is
    // dropped.
    frames = std::min<std::uint64_t>(samples.size(), keep) / channels;
    samples.resize(static_cast<std::size_t>(frames * channels));

    for (std::size_t i = 0; i < overview_columns; ++i) {
        const std::uint64_t from = frames * i / overview_columns;
        // Each column gets at least one frame. With half as many frames as columns, every frame
        // fills two columns; only a sound with no frames leaves a column untouched.
        const std::uint64_t to = std::max(std::min(frames, frames * (i + 1) / overview_columns),
                                          std::min(frames, from + 1));
        if (from >= to)
            continue;
        float lo = 0.0f, hi = 0.0f;
        for (std::uint64_t f = from; f < to; ++f) {
            float sum = 0.0f;
            for (unsigned c = 0; c < channels; ++c)
                sum += samples[static_cast<std::size_t>(f * channels + c)];
            const float mean = sum / static_cast<float>(channels);
            // The first frame sets both bounds, so a column that lies wholly above zero isn't
            // stretched down to it.
            lo = f == from ? mean : std::min(lo, mean);
            hi = f == from ? mean : std::max(hi, mean);
        }
        overview[i] = {lo, hi};
    }

    // The values are moved away here, so the overview has to be finished first.
    levels.push_back(std::move(samples));
    // Longer sounds have level 0 alone. At a rate of 48000 that means above 1,440,000 frames.
    if (static_cast<double>(frames) > levels_up_to_seconds * static_cast<double>(rate))
        return;
    while (levels.size() < max_levels && levels.back().size() / channels >= min_frames_to_halve)
        levels.push_back(resample::halve(levels.back(), channels));
}

std::pair<float, float> Sample::read(std::size_t level, double position) const {
    // The level isn't checked; it must be below levels.size(), which can be as little as 1.
    const std::vector<float>& data = levels[level];
    const auto count = static_cast<double>(data.size() / channels);
    // Positions are given in frames of level 0: position 100 is 25 at level 2.
    const double g = std::ldexp(position, -static_cast<int>(level));
    const double h = std::floor(g);
    // Written as a negation so that NaN also gives silence. From -2 to count, at least one of the
    // four frames can still exist, and the casts below stay in range.
    if (!(h >= -2.0 && h <= count))
        return {0.0f, 0.0f};
    const auto d = static_cast<float>(g - h);
    const float d2 = d * d, d3 = d2 * d;
    // Cubic weights for the frames h-1 to h+2. At d = 0 they are 0, 1, 0, 0, the frame itself; at
    // d = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
    const float w[4] = {-0.5f * d + d2 - 0.5f * d3, 1.0f - 2.5f * d2 + 1.5f * d3,
                        0.5f * d + 2.0f * d2 - 1.5f * d3, -0.5f * d2 + 0.5f * d3};
    const auto first = static_cast<std::int64_t>(h) - 1;
    const auto frames_here = static_cast<std::int64_t>(data.size() / channels);
    float left = 0.0f, right = 0.0f;
    for (std::int64_t k = 0; k < 4; ++k) {
        const std::int64_t f = first + k;
        if (f < 0 || f >= frames_here)
            continue;
        const std::size_t at = static_cast<std::size_t>(f) * channels;
        left += w[k] * data[at];
        // Mono goes to both sides; channels past the second are not heard.
        right += w[k] * data[at + (channels > 1 ? 1 : 0)];
    }
    return {left, right};
}

} // namespace rovivev::modules::kel::samples
