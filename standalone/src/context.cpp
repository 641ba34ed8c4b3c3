/*
 * Links the editor to the program's window and transport. Context gives the editor its parameters
 * and the transport, and packs a requested size into a shared cell. AppWindow empties such a cell
 * once a frame and brings window and editor to that size, while sizes coming from the window
 * itself go through resized.
 */
#include "kelplugin/standalone/context.hpp"

#include "kelplugin/modules.hpp"

#include <cmath>
#include <limits>

namespace kelplugin::standalone {

// The record holds tempo in thousandths and position in millionths of a beat. Tempo 120000 and
// position 4000000 give 120 and 4 beats, so 2 seconds, or 96000 samples at a rate of 48000.
TransportAnswer transport_answer(const TransportRecord& r) {
    TransportAnswer a;
    a.tempo = static_cast<double>(r.tempo.load()) / 1000.0;
    a.beats = static_cast<double>(r.position.load()) / 1000000.0;
    a.playing = r.playing.load();
    // A tempo of 0 would divide by zero, so seconds and samples then keep their initial values.
    if (a.tempo > 0) {
        a.seconds = 60.0 * a.beats / a.tempo;
        const double samples = static_cast<double>(r.rate.load()) * a.seconds;
        // As a double this rounds up to 2^63, one more than the integer holds, so even an equal
        // value must be clamped.
        constexpr double top = 9223372036854775807.0;
        if (std::isnan(samples))
            a.samples = 0;
        else if (samples >= top)
            a.samples = std::numeric_limits<std::int64_t>::max();
        else
            a.samples = static_cast<std::int64_t>(std::trunc(samples));
    }
    return a;
}

void Context::set(std::uint32_t id, double normalized) {
    params_->set_normalized(id, normalized);
}

bool Context::standalone() const {
    return STANDALONE.load();
}

double Context::normalized(std::uint32_t id) const {
    return params_->get_normalized(id).value_or(0.0);
}

bool Context::request_resize(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return false;
    // Width goes in the upper 32 bits and height in the lower. A zero side is turned down above,
    // so a stored size is never 0, the mark of an empty cell. A newer request replaces one not yet
    // taken.
    requested_->store((static_cast<std::uint64_t>(width) << 32) | height);
    return true;
}

std::optional<TransportAnswer> Context::transport() const {
    // There is no record when the audio didn't start.
    if (!transport_)
        return std::nullopt;
    return transport_answer(*transport_);
}

std::unique_ptr<Context> context(std::shared_ptr<KelParams> params,
                                 std::shared_ptr<const TransportRecord> transport,
                                 std::shared_ptr<SizeCell> requested) {
    return std::make_unique<Context>(std::move(params), std::move(transport), std::move(requested));
}

namespace {

// To the nearest whole number, halves away from zero, within 0 .. 2^32 − 1.
std::uint32_t whole(double v) {
    const double r = std::round(v);
    // Written as a negation so that NaN gives 0 as well.
    if (!(r > 0))
        return 0;
    return r >= 4294967295.0 ? 0xffffffffu : static_cast<std::uint32_t>(r);
}

} // namespace

// A size that is already current stops here, so a window reporting back the size it was just given
// causes no second round. resize_window is false when the window has that size already.
void AppWindow::take(Size size, bool resize_window) {
    if (size.width == 0 || size.height == 0 || size == current_)
        return;
    if (resize_window)
        port_.resize_window(size.width, size.height);
    current_ = size;
    port_.resize_editor(size.width, size.height);
}

void AppWindow::resized(double width, double height) {
    take({whole(width), whole(height)}, false);
}

void AppWindow::frame() {
    // Reads and clears in one step; with a separate load and store, a request arriving between
    // them would be lost.
    const std::uint64_t request = requested_->exchange(0);
    if (request == 0)
        return;
    // The size comes from a loaded state: the window takes what the screen shows.
    take(
        port_.fit({static_cast<std::uint32_t>(request >> 32), static_cast<std::uint32_t>(request)}),
        true);
}

} // namespace kelplugin::standalone
