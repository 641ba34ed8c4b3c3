/*
 * Inverts an affine map, giving nothing when the determinant is too near zero or not finite.
 */
#include "veridu/geometry.hpp"

#include <cmath>

namespace veridu {

std::optional<Affine> Affine::inverse(float min_det) const {
    double det = double(a) * d - double(b) * c;
    if (!(std::fabs(det) > min_det) || !std::isfinite(det))
        return std::nullopt;
    // The new offset is the old one mapped back and negated, so the two maps cancel.
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine{float(ia),
                  float(ib),
                  float(ic),
                  float(id),
                  float(-(ia * e + ic * f)),
                  float(-(ib * e + id * f))};
}

} // namespace veridu
