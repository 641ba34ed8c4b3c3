/*
 * Runs one frame of the interface without a window: the events go through the context, the
 * resulting meshes are painted, and the pixels are returned as RGB with alpha dropped.
 */
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelvane_ui::snapshot {

Picture Snapshot::run(std::vector<gui::Event> events,
                      const std::function<void(gui::Ui&)>& contents) {
    gui::RawInput input;
    input.screen_size = {width_, height_};
    input.pixels_per_point = scale_;
    input.time = time_;
    input.events = std::move(events);
    input.focused = true;
    // Each call counts as a sixtieth of a second, whatever the real time between calls.
    time_ += 1.0 / 60.0;
    const gui::FullOutput out =
        context_.run(input, [&](gui::Context& ctx) { widgets::central_panel(ctx, contents); });
    // A repaint asked for after a delay doesn't count, only one due at once.
    wants_repaint_ = out.repaint_after && *out.repaint_after <= 0;
    const gui::ColorImage image = paint(out);
    Picture picture;
    picture.width = static_cast<std::uint32_t>(image.width);
    picture.height = static_cast<std::uint32_t>(image.height);
    picture.rgb.reserve(image.pixels.size() * 3);
    for (const auto& p : image.pixels)
        picture.rgb.insert(picture.rgb.end(), {p[0], p[1], p[2]});
    return picture;
}

} // namespace kelvane_ui::snapshot
