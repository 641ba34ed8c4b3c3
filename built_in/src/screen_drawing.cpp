/*
 * Approximates a circle by 16 points for drawing.
 */
#include "built_in/screen_drawing.hpp"

#include <cmath>
#include <numbers>

namespace built_in {

std::vector<kelvane_module::panel::Point> dot(float x, float y, float r) {
    std::vector<kelvane_module::panel::Point> points(16);
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Steps of pi / 8 make one full turn; the first point is not repeated at the end.
        const double a = static_cast<double>(k) * std::numbers::pi / 8;
        points[k] = {x + r * static_cast<float>(std::cos(a)),
                     y + r * static_cast<float>(std::sin(a))};
    }
    return points;
}

} // namespace built_in
