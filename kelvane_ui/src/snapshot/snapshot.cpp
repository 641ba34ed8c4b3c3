/*
 * Paints a frame's meshes into an image in software. Textures live in textures_ from one frame to
 * the next, so outputs must be painted in the order they were made, and none left out. Each
 * triangle goes to Target with its clip and texture.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::snapshot {

namespace {

// Rounds to whole pixels between 0 and the limit: 100.4 points at scale 1.5 give 151. NaN and
// negative values give 0, and the limit is applied before the cast so that the value fits.
long pixels_of(float points, float scale, long limit) {
    const double v = std::round(static_cast<double>(points) * scale);
    if (!(v > 0))
        return 0;
    return static_cast<long>(std::min(v, static_cast<double>(limit)));
}

} // namespace

Snapshot::Snapshot(float width, float height, float scale)
    : width_(width), height_(height), scale_(scale) {}

gui::ColorImage Snapshot::paint(const gui::FullOutput& output) {
    constexpr long side_limit = 1 << 15;
    return paint(output, static_cast<std::size_t>(pixels_of(width_, scale_, side_limit)),
                 static_cast<std::size_t>(pixels_of(height_, scale_, side_limit)));
}

gui::ColorImage Snapshot::paint(const gui::FullOutput& output, std::size_t width,
                                std::size_t height) {
    // Before the meshes, which may use textures that arrive in this same output.
    for (const auto& [id, delta] : output.textures.set) {
        if (auto it = textures_.find(id); it != textures_.end()) {
            it->second.apply(delta);
        } else {
            textures_.emplace(id, Texture::from_delta(delta));
        }
    }
    const long w = static_cast<long>(width);
    const long h = static_cast<long>(height);
    Target target(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
    for (const auto& mesh : output.meshes) {
        auto tex = textures_.find(mesh.texture);
        if (tex == textures_.end())
            continue;
        const ClipRect clip{std::clamp(pixels_of(mesh.clip.min.x, scale_, w), 0L, w),
                            std::clamp(pixels_of(mesh.clip.min.y, scale_, h), 0L, h),
                            std::clamp(pixels_of(mesh.clip.max.x, scale_, w), 0L, w),
                            std::clamp(pixels_of(mesh.clip.max.y, scale_, h), 0L, h)};
        const std::size_t n = mesh.vertices.size();
        // One or two indices left over at the end form no triangle and are ignored.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const auto a = mesh.indices[i];
            const auto b = mesh.indices[i + 1];
            const auto c = mesh.indices[i + 2];
            if (a >= n || b >= n || c >= n)
                continue;
            target.triangle({mesh.vertices[a], mesh.vertices[b], mesh.vertices[c]}, clip,
                            tex->second, scale_);
        }
    }
    // After the meshes, since this frame may still draw with a texture it frees.
    for (gui::TextureId id : output.textures.free)
        textures_.erase(id);
    return target.to_image();
}

} // namespace kelvane_ui::snapshot
