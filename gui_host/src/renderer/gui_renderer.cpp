/*
 * Draws GUI meshes into the window's own framebuffer through a GlPainter. from_window() gives a
 * renderer only if the context is active and recent enough and the painter could be made. After
 * that each render() uses the size last set by resize(), and mark_lost() reports through a flag
 * shared with the caller. Creating and rendering need the OpenGL context current on the calling
 * thread.
 */
#include "gui_host/renderer/gui_renderer.hpp"

#include "kelplugin/log.hpp"
#include "kelvane_ui/gui/gl_painter.hpp"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace gui_host::renderer {

using namespace juce::gl;

namespace {

int gl_major_version() {
    // atoi stops at the first character that is no digit, so "4.6.0" gives 4. Text that doesn't
    // start with a number gives 0, which from_window() refuses.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return text == nullptr ? 0 : std::atoi(text);
}

void KHRONOS_APIENTRY log_gl_error(GLenum, GLenum type, GLuint, GLenum, GLsizei length,
                                   const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR || message == nullptr)
        return;
    // A negative length means that the message ends with a null character.
    const std::string text =
        length >= 0 ? std::string(message, static_cast<std::size_t>(length)) : std::string(message);
    kelplugin::log_line("gui_host::renderer: GL error: " + text);
}

} // namespace

std::unique_ptr<GuiRenderer> GuiRenderer::from_window(juce::OpenGLContext& gl, std::uint32_t width,
                                                      std::uint32_t height,
                                                      std::shared_ptr<std::atomic<bool>> lost) {
    // GLSL 1.30, which the painter is asked for below, came with OpenGL 3.0.
    if (width == 0 || height == 0 || !gl.isActive() || gl_major_version() < 3)
        return nullptr;
    std::unique_ptr<GuiRenderer> r(new GuiRenderer());
    r->painter_ = kelvane_ui::gui::GlPainter::create("#version 130");
    if (!r->painter_)
        return nullptr;
    if (juce::OpenGLHelpers::isExtensionSupported("GL_KHR_debug") &&
        glDebugMessageCallback != nullptr) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(log_gl_error, nullptr);
    }
    // At least 1, so that resize() can't clamp a side to zero.
    r->largest_side_ =
        static_cast<std::uint32_t>(std::max(kelvane_ui::gui::GlPainter::max_texture_size(), 1));
    r->size_ = {width, height};
    r->lost_ = std::move(lost);
    return r;
}

GuiRenderer::~GuiRenderer() = default;

void GuiRenderer::render(const kelvane_ui::gui::TexturesDelta& textures,
                         const std::vector<kelvane_ui::gui::ClippedMesh>& meshes,
                         float pixels_per_point) {
    // New textures must be there before the meshes that use them are painted, and textures to be
    // freed go only after painting, as this frame may still draw with them.
    painter_->set_textures(textures);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(size_[0]), static_cast<GLsizei>(size_[1]));
    // glClear obeys the scissor test, so a rectangle left from earlier drawing would leave the
    // rest of the window uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear_color[0] / 255.0f, clear_color[1] / 255.0f, clear_color[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    painter_->paint(meshes, pixels_per_point,
                    {static_cast<int>(size_[0]), static_cast<int>(size_[1])});
    painter_->free_textures(textures);
}

void GuiRenderer::resize(std::uint32_t width, std::uint32_t height) {
    // A side of zero, as a collapsed window may report, leaves the last usable size in place.
    if (width == 0 || height == 0)
        return;
    size_ = {std::min(width, largest_side_), std::min(height, largest_side_)};
}

void GuiRenderer::mark_lost() {
    // Only flagged: a context also closes when the window goes away, which is
    // no loss. The frame loop logs a loss when it rebuilds for a living window.
    if (lost_)
        lost_->store(true);
}

} // namespace gui_host::renderer
