#pragma once

// What the output modules wrote into one frame of channels, added into the
// graph's output; shared by evaluation one sample at a time and in blocks.

#include "rovivev/graph/graph.hpp"

#include <cmath>
#include <cstdint>
#include <span>

namespace rovivev::graph {

inline void add_frame(std::span<const float, Context::channel_count> frame, std::size_t f,
                      ChannelBuffers& out, float& peak, std::uint32_t& mask) {
    // Most frames touch two channels: four silent ones are passed over with one
    // branch. The values are read one by one: a wide read of what the output
    // modules just wrote one float at a time would wait for their stores.
    static_assert(Context::channel_count % 4 == 0);
    for (std::size_t group = 0; group < Context::channel_count; group += 4) {
        if (frame[group] == 0.0f && frame[group + 1] == 0.0f && frame[group + 2] == 0.0f &&
            frame[group + 3] == 0.0f)
            continue;
        for (std::size_t j = group; j < group + 4; ++j) {
            float v = frame[j];
            if (v == 0.0f)
                continue;
            mask |= 1u << j;
            // Nothing that is not a number leaves the graph.
            if (!std::isfinite(v))
                continue;
            out.channels[j][f] += v;
            const float a = std::fabs(v);
            peak = a > peak ? a : peak;
        }
    }
}

} // namespace rovivev::graph
