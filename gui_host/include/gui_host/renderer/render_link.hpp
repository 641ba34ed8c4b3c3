#pragma once

// The hand-off between an editor window's frame loop (the message thread) and
// its GL context's render callback (the framework's shared GL thread). The
// frame loop hands over copies of its painted frames; the render callback
// draws the newest, having applied every texture change handed over since the
// last one it drew. The renderer itself lives on the GL side: a new
// generation asks for a new one there, so the textures the GL side holds always
// belong to the GUI context of that generation.

#include "gui_host/renderer/gui_renderer.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace gui_host::renderer {

class RenderLink {
public:
    using Clock = std::chrono::steady_clock;
    using Size = std::array<std::uint32_t, 2>;

    struct Frame {
        kelvane_ui::gui::TexturesDelta textures;
        std::vector<kelvane_ui::gui::ClippedMesh> meshes;
        float pixels_per_point = 1;
        std::array<std::uint8_t, 4> clear_color{0, 0, 0, 255};
    };

    // Frame loop side.
    // Asks for a renderer of a new generation at the physical size; frames of
    // the generation before are dropped.
    void start(std::shared_ptr<std::atomic<bool>> lost, Size physical);
    void resize(Size physical);
    void hand(Frame frame);
    // Whether the GL side has a renderer of the current generation.
    bool ready() const;
    // Whether making the current generation's renderer failed.
    bool failed() const;
    // How long the last drawn frame waited between its hand-off and its draw.
    Clock::duration gpu_wait() const { return Clock::duration(gpu_wait_.load()); }
    std::uint64_t frames_drawn() const { return drawn_.load(); }

    // GL side, with the context active.
    void render(juce::OpenGLContext& gl);
    // The context goes away: the renderer and its GL objects are released,
    // and, unless the window is closing, the loss is reported through its flag.
    void context_closing(bool report = true);

private:
    struct Wanted {
        std::uint64_t generation = 0;
        std::shared_ptr<std::atomic<bool>> lost;
        Size physical{1, 1};
        std::optional<Frame> frame;
        Clock::time_point handed;
    };

    mutable std::mutex slot_mutex_; // guards wanted_
    Wanted wanted_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::uint64_t> ready_generation_{0};
    std::atomic<std::uint64_t> failed_generation_{0};
    std::atomic<Clock::rep> gpu_wait_{0};
    std::atomic<std::uint64_t> drawn_{0};

    std::mutex gl_mutex_; // guards the GL side below
    std::unique_ptr<GuiRenderer> renderer_;
    std::uint64_t renderer_generation_ = 0;
    std::vector<kelvane_ui::gui::ClippedMesh> shown_;
    float shown_ppp_ = 1;
};

} // namespace gui_host::renderer
