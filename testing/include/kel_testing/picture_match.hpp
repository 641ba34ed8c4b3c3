#pragma once

// Holds a drawn picture against an expected one (a reviewed golden, or the same
// drawing by another rasteriser) so that what differs between machines passes
// and what a person would see fails.
//
// Drawings of one scene on two x86-64 machines are not equal to the bit: the
// GUI library normalises its anti-aliasing fringes with the processor's
// approximate reciprocal square root, whose low bits differ between processor
// families. That moves fringe vertices by a ten-thousandth of a pixel, which
// leaves many pixels a level or two apart and now and then flips a lone pixel
// whose centre sits on a triangle's edge. A real change (a stroke moved by a
// pixel, a colour changed) differs in runs of neighbouring pixels.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kel_testing {

struct PictureRule {
    // Every channel within this many levels agrees.
    int tolerance = 2;
    // Where the expected picture has an edge (a neighbour more than `edge` levels
    // apart), channels within `edge` levels agree too.
    int edge = 24;
    // Lone pixels beyond those limits (none of their eight neighbours is) are let
    // pass, one for every `isolated_per` pixels of the picture.
    std::size_t isolated_per = 10000;
    // The mean difference over all channels, in levels.
    double mean = 1.0;
};

struct PictureVerdict {
    bool same = false;
    // Pixels beyond the limits: those with such a neighbour, and lone ones.
    std::size_t clustered = 0;
    std::size_t isolated = 0;
    std::size_t isolated_allowed = 0;
    double mean = 0;
    // The differences, eight times amplified, as RGB for a look; pixels beyond
    // the limits in full red.
    std::vector<std::uint8_t> difference;
    std::string summary() const;
};

// `drawn` and `expected` hold `width` × `height` pixels of `channels` bytes
// each (3 or 4); only the first three channels are compared.
PictureVerdict match_pictures(std::span<const std::uint8_t> drawn,
                              std::span<const std::uint8_t> expected, int width, int height,
                              int channels, const PictureRule& rule = {});

} // namespace kel_testing
