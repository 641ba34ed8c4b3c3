/*
 * Compares a drawn picture with an expected one and judges whether they are close enough. A first
 * pass marks the pixels that are off and sums the differences; a second sorts the marked ones into
 * lone pixels and runs, which it can do only once the marks are complete. Some lone pixels are
 * allowed, runs are not, and the mean difference has a limit of its own. The difference picture is
 * filled along the way, with marked pixels in red.
 */
#include "kel_testing/picture_match.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kel_testing {

namespace {

struct Grid {
    std::span<const std::uint8_t> bytes;
    int width;
    int height;
    int channels;

    int at(int x, int y, int c) const {
        return bytes[(static_cast<std::size_t>(y) * width + x) * channels + c];
    }
};

bool is_edge(const Grid& g, int x, int y, int edge) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height)
                continue;
            for (int c = 0; c < 3; ++c)
                if (std::abs(g.at(x, y, c) - g.at(nx, ny, c)) > edge)
                    return true;
        }
    return false;
}

} // namespace

std::string PictureVerdict::summary() const {
    std::ostringstream out;
    out << clustered << " pixels off in runs, " << isolated << " lone pixels off ("
        << isolated_allowed << " allowed), mean " << mean;
    return out.str();
}

PictureVerdict match_pictures(std::span<const std::uint8_t> drawn,
                              std::span<const std::uint8_t> expected, int width, int height,
                              int channels, const PictureRule& rule) {
    PictureVerdict v;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Sizes that don't fit return the verdict as it was built, before a pixel could be read past
    // the end of a span.
    if (width <= 0 || height <= 0 || drawn.size() != pixels * channels ||
        expected.size() != pixels * channels)
        return v;
    const Grid ours{drawn, width, height, channels}, theirs{expected, width, height, channels};
    std::vector<bool> off(pixels, false);
    v.difference.assign(pixels * 3, 0);
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(ours.at(x, y, c) - theirs.at(x, y, c));
                sum += d;
                worst = std::max(worst, d);
            }
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Up to the edge limit a pixel is excused where the expected picture itself has an
            // edge. With tolerance 8 and edge 40, a difference of 20 counts only away from edges
            // and one of 50 counts everywhere.
            off[i] =
                worst > rule.tolerance && (worst > rule.edge || !is_edge(theirs, x, y, rule.edge));
            // Eight times the worst channel's difference, as grey: 10 shows as 80, and 32 or more
            // as 255.
            for (int c = 0; c < 3; ++c)
                v.difference[3 * i + c] = static_cast<std::uint8_t>(std::min(255, worst * 8));
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (!off[i])
                continue;
            bool lone = true;
            for (int dy = -1; dy <= 1 && lone; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        off[static_cast<std::size_t>(ny) * width + nx]) {
                        lone = false;
                        break;
                    }
                }
            ++(lone ? v.isolated : v.clustered);
            v.difference[3 * i] = 255;
            v.difference[3 * i + 1] = v.difference[3 * i + 2] = 0;
        }
    // Whole division: 5000 pixels at one per 1000 allow 5, and fewer than 1000 pixels allow none.
    // The lower bound of 1 avoids dividing by zero.
    v.isolated_allowed = pixels / std::max<std::size_t>(rule.isolated_per, 1);
    v.mean = sum / static_cast<double>(pixels * 3);
    v.same = v.clustered == 0 && v.isolated <= v.isolated_allowed && v.mean <= rule.mean;
    return v;
}

} // namespace kel_testing
