#pragma once

// How long a render may last: an hour at most, and no more than its WAV file
// holds at its rate (at 768000 hertz, a little under 700 seconds).

#include "render/wav_out.hpp"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

namespace kel_render {

inline constexpr double max_seconds = 3600.0;
inline constexpr std::uint16_t render_channels = 2;

// The frames of `seconds` at `rate` hertz, for lengths and rates within bounds.
inline std::uint64_t frames_of(double seconds, double rate) {
    return static_cast<std::uint64_t>(std::llround(seconds * rate));
}

// A number of seconds or hertz as the messages show it.
inline std::string number_text(double x) {
    std::ostringstream out;
    out << std::setprecision(10) << x;
    return out.str();
}

// Why `seconds` of a render at `rate` hertz can't be made, or nothing.
inline std::optional<std::string> length_problem(double seconds, double rate) {
    if (!(seconds <= max_seconds))
        return "longer than the " + number_text(max_seconds) + " seconds a render may last";
    const std::uint64_t most = wav_max_frames(render_channels);
    if (frames_of(seconds, rate) > most) {
        const double longest = std::floor(static_cast<double>(most) / rate * 100.0) / 100.0;
        return "more than a WAV file holds (4 GiB of samples): at " + number_text(rate) +
               " hertz a render may last at most " + number_text(longest) + " seconds";
    }
    return std::nullopt;
}

} // namespace kel_render
