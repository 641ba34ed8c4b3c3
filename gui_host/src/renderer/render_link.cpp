/*
 * Passes the newest GUI frame to the OpenGL render callback through a slot that holds one frame.
 * start() opens a new generation, and render() tries once per generation to make a renderer, then
 * publishes the outcome that ready() and failed() compare with the current generation. gl_mutex_
 * guards the renderer and the shown meshes, slot_mutex_ the slot; where both are needed, gl_mutex_
 * is taken first.
 */
#include "gui_host/renderer/render_link.hpp"

#include <juce_opengl/juce_opengl.h>

namespace gui_host::renderer {

void RenderLink::start(std::shared_ptr<std::atomic<bool>> lost, Size physical) {
    std::lock_guard lock(slot_mutex_);
    // Generations count from 1, because 0 stands for "not started" in ready(), failed() and
    // render().
    wanted_.generation = generation_.load() + 1;
    wanted_.lost = std::move(lost);
    wanted_.physical = physical;
    wanted_.frame.reset();
    generation_.store(wanted_.generation);
}

void RenderLink::resize(Size physical) {
    std::lock_guard lock(slot_mutex_);
    wanted_.physical = physical;
}

void RenderLink::hand(Frame frame) {
    std::lock_guard lock(slot_mutex_);
    if (wanted_.frame) {
        // The frame not drawn yet is replaced, but its texture changes stay.
        wanted_.frame->textures.append(std::move(frame.textures));
        // Older changes stay in front of newer ones, so a later update of the same texture is
        // applied last.
        frame.textures = std::move(wanted_.frame->textures);
    }
    wanted_.frame = std::move(frame);
    wanted_.handed = Clock::now();
}

bool RenderLink::ready() const {
    const std::uint64_t g = generation_.load();
    return g != 0 && ready_generation_.load() == g;
}

bool RenderLink::failed() const {
    const std::uint64_t g = generation_.load();
    return g != 0 && failed_generation_.load() == g;
}

void RenderLink::render(juce::OpenGLContext& gl) {
    std::lock_guard gl_lock(gl_mutex_);
    Wanted w;
    {
        // Held only while the slot is copied, so hand() and resize() don't wait for the drawing.
        std::lock_guard lock(slot_mutex_);
        w.generation = wanted_.generation;
        w.lost = wanted_.lost;
        w.physical = wanted_.physical;
        // The exchange empties the slot. A plain move would leave the optional engaged, and the
        // next redraw would take the moved-from frame for a new one.
        w.frame = std::exchange(wanted_.frame, std::nullopt);
        w.handed = wanted_.handed;
    }
    if (w.generation == 0)
        return;
    if (renderer_ && renderer_generation_ != w.generation) {
        renderer_.reset();
        shown_.clear();
    }
    // After a failed try or a closed context the generation still matches, so nothing is made
    // again until start() raises it.
    if (!renderer_ && renderer_generation_ != w.generation) {
        renderer_generation_ = w.generation;
        renderer_ = GuiRenderer::from_window(gl, w.physical[0], w.physical[1], w.lost);
        (renderer_ ? ready_generation_ : failed_generation_).store(w.generation);
    }
    if (!renderer_)
        return;
    renderer_->resize(w.physical[0], w.physical[1]);
    if (w.frame) {
        // The time the frame lay in the slot, from hand() to here.
        gpu_wait_.store((Clock::now() - w.handed).count());
        renderer_->clear_color = w.frame->clear_color;
        shown_ = std::move(w.frame->meshes);
        shown_ppp_ = w.frame->pixels_per_point;
        renderer_->render(w.frame->textures, shown_, shown_ppp_);
        drawn_.fetch_add(1);
    } else {
        // The framework asked for a redraw of its own: the newest frame again.
        renderer_->render({}, shown_, shown_ppp_);
    }
}

void RenderLink::context_closing(bool report) {
    std::lock_guard gl_lock(gl_mutex_);
    if (!report) {
        // An unreported close frees the renderer without raising the lost flag.
        renderer_.reset();
    } else if (renderer_) {
        renderer_->mark_lost();
        renderer_.reset();
    } else {
        // A renderer that could not be made gets another try on the next context.
        std::lock_guard lock(slot_mutex_);
        if (wanted_.lost)
            wanted_.lost->store(true);
    }
    shown_.clear();
    ready_generation_.store(0);
}

} // namespace gui_host::renderer
