#pragma once

// The GPU renderer of one editor window: the GUI's OpenGL 3 painter on the
// window's GL context. Every call is made on the context's render thread with
// the context active.

#include "kelvane_ui/gui/output.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace juce {
class OpenGLContext;
}
namespace kelvane_ui::gui {
class GlPainter;
}

namespace gui_host::renderer {

class GuiRenderer {
public:
    // None on a zero side, without an active context of GL 3 or later, or when
    // the painter cannot be made. `lost` is set when the GL context goes away.
    static std::unique_ptr<GuiRenderer> from_window(juce::OpenGLContext& gl, std::uint32_t width,
                                                    std::uint32_t height,
                                                    std::shared_ptr<std::atomic<bool>> lost);
    ~GuiRenderer();
    GuiRenderer(const GuiRenderer&) = delete;
    GuiRenderer& operator=(const GuiRenderer&) = delete;

    // Applies the texture changes in order, clears to the clear colour, draws
    // the meshes, then frees the textures the changes list.
    void render(const kelvane_ui::gui::TexturesDelta& textures,
                const std::vector<kelvane_ui::gui::ClippedMesh>& meshes, float pixels_per_point);
    // A zero side is ignored; each side is kept to the largest texture side.
    void resize(std::uint32_t width, std::uint32_t height);
    // Tells the window's owner that the context is gone.
    void mark_lost();

    std::array<std::uint32_t, 2> size() const { return size_; }
    std::uint32_t largest_side() const { return largest_side_; }
    const std::shared_ptr<std::atomic<bool>>& lost() const { return lost_; }

    // RGBA; alpha is always cleared to opaque.
    std::array<std::uint8_t, 4> clear_color{0, 0, 0, 255};

private:
    GuiRenderer() = default;
    std::unique_ptr<kelvane_ui::gui::GlPainter> painter_;
    std::array<std::uint32_t, 2> size_{};
    std::uint32_t largest_side_ = 0;
    std::shared_ptr<std::atomic<bool>> lost_;
};

} // namespace gui_host::renderer
