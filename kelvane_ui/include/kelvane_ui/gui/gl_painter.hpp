#pragma once

// The GUI library's OpenGL 3 painter, driven with a frame's texture changes
// and meshes. Every call needs the same GL context current on the calling
// thread; the painter keeps a GUI library context of its own, used under the
// library's process-wide lock.

#include "kelvane_ui/gui/output.hpp"

#include <array>
#include <map>
#include <memory>

namespace kelvane_ui::gui {

class GlPainter {
public:
    // None when the painter cannot be set up for the current GL context (no
    // GL 3, shaders not built). `glsl_version` as "#version 130".
    static std::unique_ptr<GlPainter> create(const char* glsl_version);
    ~GlPainter();
    GlPainter(const GlPainter&) = delete;
    GlPainter& operator=(const GlPainter&) = delete;

    // GL_MAX_TEXTURE_SIZE of the current context.
    static int max_texture_size();

    // Creates, replaces or patches the GL textures of the changes, in order,
    // each with its wrap mode and filters.
    void set_textures(const TexturesDelta& delta);
    void free_textures(const TexturesDelta& delta);
    // Draws the meshes over the bound framebuffer of `size` pixels (blending
    // straight alpha into premultiplied colour). Meshes with an unknown texture
    // are skipped.
    void paint(const std::vector<ClippedMesh>& meshes, float pixels_per_point,
               std::array<int, 2> size);

    std::size_t texture_count() const { return textures_.size(); }

    struct State;

private:
    GlPainter();
    std::unique_ptr<State> state_;
    std::map<TextureId, unsigned> textures_;
};

} // namespace kelvane_ui::gui
