#pragma once

// The standalone program is the editor's host: its context answers the
// editor's calls itself, and its window handler keeps the top-level window and
// the editor at one size.

#include "kelplugin/editor_ui.hpp"
#include "kelplugin/standalone/layers.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelplugin::standalone {

// A size request: width × 2^32 + height; 0 is none.
using SizeCell = std::atomic<std::uint64_t>;

struct TransportAnswer {
    double tempo = 0.0; // beats per minute
    double beats = 0.0;
    double seconds = 0.0;
    std::int64_t samples = 0;
    int numerator = 4;
    int denominator = 4;
    bool playing = false;
    bool operator==(const TransportAnswer&) const = default;
};

TransportAnswer transport_answer(const TransportRecord& record);

class Context final : public HostContext {
public:
    Context(std::shared_ptr<KelParams> params, std::shared_ptr<const TransportRecord> transport,
            std::shared_ptr<SizeCell> requested)
        : params_(std::move(params)), transport_(std::move(transport)),
          requested_(std::move(requested)) {}

    void begin(std::uint32_t) override {}
    void set(std::uint32_t id, double normalized) override;
    void end(std::uint32_t) override {}
    bool standalone() const override;
    double normalized(std::uint32_t id) const override;
    bool request_resize(std::uint32_t width, std::uint32_t height) override;
    KelParams& params() const override { return *params_; }
    std::optional<TransportAnswer> transport() const;

private:
    std::shared_ptr<KelParams> params_;
    std::shared_ptr<const TransportRecord> transport_;
    std::shared_ptr<SizeCell> requested_;
};

std::unique_ptr<Context> context(std::shared_ptr<KelParams> params,
                                 std::shared_ptr<const TransportRecord> transport,
                                 std::shared_ptr<SizeCell> requested);

// What the window handler drives: the top-level window and the editor in it.
struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

class WindowPort {
public:
    virtual ~WindowPort() = default;
    // The size the window can take for an asked one (the screen's limits).
    virtual Size fit(Size asked) const { return asked; }
    virtual void resize_window(std::uint32_t width, std::uint32_t height) = 0;
    virtual void resize_editor(std::uint32_t width, std::uint32_t height) = 0;
};

class AppWindow {
public:
    AppWindow(WindowPort& port, std::shared_ptr<SizeCell> requested, Size initial)
        : port_(port), requested_(std::move(requested)), current_(initial) {}

    // The window was resized to this logical size.
    void resized(double width, double height);
    // Once per frame: applies the latest size request, if any.
    void frame();
    Size current() const { return current_; }

private:
    void take(Size size, bool resize_window);

    WindowPort& port_;
    std::shared_ptr<SizeCell> requested_;
    Size current_;
};

} // namespace kelplugin::standalone
