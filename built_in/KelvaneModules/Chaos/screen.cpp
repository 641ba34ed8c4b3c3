/*
 * Draws the orbit from the shared trail and lets a click change the plane it is seen in. draw
 * copies the visible part of the ring into screen points, adds the latest position as the head,
 * and strokes the line in runs that brighten towards it. The trail is only read here; the one
 * thing the screen changes is its view number, which pointer steps and draw combines with the
 * attractor to pick a plane.
 */
#include "Chaos/chaos.hpp"

#include "built_in/screen_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace chaos {

namespace {

using kelvane_module::panel::Align;
using kelvane_module::panel::Color;
using kelvane_module::panel::Point;

constexpr Color trace = built_in::rgb(0x6dd68e);
constexpr Color cross = built_in::rgb(0x8a9298);
constexpr Color head = built_in::rgb(0xe6eaec);
constexpr Color caption = built_in::rgb(0x9aa2a8);

// The same rectangle as the screen placed in Chaos::panel; the two have to move together.
constexpr float left = 8, top = 22, right = 247, bottom = 154;

// The plane of a view: the two coordinates it shows.
struct Plane {
    int h, v;
};
constexpr Plane planes[] = {{0, 1}, {0, 2}, {1, 2}};
constexpr const char* axis_names[] = {"X", "Y", "Z"};

// Maps -1 to 1 onto x 14 to 241 and, with up positive, y 148 to 28, so 0, 0 lands on the cross at
// 127.5, 88. The clamp at 1.05 keeps points inside the frame: h = -1.05 gives x of about 8.3.
Point place(float h, float v) {
    h = std::clamp(h, -1.05f, 1.05f);
    v = std::clamp(v, -1.05f, 1.05f);
    return {14 + (h + 1) / 2 * 227, 28 + (1 - v) / 2 * 120};
}

} // namespace

std::vector<Point> dot(float x, float y, float r) {
    return built_in::dot(x, y, r);
}

void ChaosScreen::draw(kelvane_module::panel::Drawing& drawing) {
    const std::uint32_t attractor =
        std::min(trail_->attractor.load(std::memory_order_relaxed), attractor_count - 1);
    // Lorenz and Chen show X-Z first, Rössler and Thomas X-Y.
    const std::uint32_t shift = attractor == 0 || attractor == 3 ? 1 : 0;
    // For Lorenz, views 0, 1 and 2 give X-Z, Y-Z and X-Y.
    const Plane plane = planes[(view() + shift) % 3];
    const auto project = [&](const std::array<float, 3>& p) {
        return place(p[plane.h], p[plane.v]);
    };

    drawing.clip = {left, top, right, bottom};
    const Color faint = cross.alpha(0.25f);
    const Point vertical[] = {{127.5f, top}, {127.5f, bottom}};
    const Point horizontal[] = {{left, 88}, {right, 88}};
    drawing.line(vertical, faint, 0.6f);
    drawing.line(horizontal, faint, 0.6f);

    // Acquire pairs with the release store in tick, so the points counted here have been written
    // before they are read.
    const std::uint64_t written = trail_->written.load(std::memory_order_acquire);
    const std::uint64_t start = trail_->start.load(std::memory_order_relaxed);
    // The ring keeps the last 512 points: with 600 written and start at 0, drawing begins at 88. A
    // restart after `written` was loaded can make start the larger one, and min then keeps written
    // - first from wrapping below zero.
    const std::uint64_t first =
        std::max(written > trail_length ? written - trail_length : 0, std::min(start, written));
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(written - first) + 1);
    for (std::uint64_t i = first; i < written; ++i) {
        const auto& stored = trail_->points[i % trail_length];
        points.push_back(project({stored[0].load(std::memory_order_relaxed),
                                  stored[1].load(std::memory_order_relaxed),
                                  stored[2].load(std::memory_order_relaxed)}));
    }
    const Point latest = project({trail_->latest[0].load(std::memory_order_relaxed),
                                  trail_->latest[1].load(std::memory_order_relaxed),
                                  trail_->latest[2].load(std::memory_order_relaxed)});
    points.push_back(latest);

    // Twelve runs from faint and thin to bright and wide, each sharing its
    // first point with the end of the one before.
    const std::size_t n = points.size() - 1;
    for (std::size_t i = 1; i <= 12; ++i) {
        // Integer division spreads n segments over the runs: 64 segments give 0 to 5, 5 to 10, 10
        // to 16 and so on. With fewer than twelve some runs are empty and skipped, and with none
        // only the head is left.
        const std::size_t from = (i - 1) * n / 12;
        const std::size_t to = i * n / 12;
        if (to <= from)
            continue;
        const float age = static_cast<float>(i) / 12;
        // The extra 1 takes in the shared end point, without which there would be gaps between
        // runs. Opacity goes from about 0.07 to 0.9.
        drawing.line(std::span<const Point>(points).subspan(from, to - from + 1),
                     trace.alpha(0.06f + 0.84f * age * age), 0.9f + 0.5f * age);
    }

    drawing.fill(dot(latest.x, latest.y, 5), trace.alpha(0.3f));
    drawing.fill(dot(latest.x, latest.y, 2.2f), head);

    const Color label = caption.alpha(0.8f);
    drawing.text(attractor_name(attractor), label, Align::left, 12, 29, 7);
    drawing.text(std::string(axis_names[plane.h]) + " " + axis_names[plane.v], label, Align::right,
                 243, 29, 7);
    drawing.clip.reset();
}

bool ChaosScreen::pointer(const kelvane_module::panel::PointerEvent& event) {
    using kelvane_module::panel::PointerTag;
    if (event.tag != PointerTag::press || event.p != 0)
        return false;
    // The edges count as inside, and a NaN coordinate fails the test.
    if (!(event.x >= left && event.x <= right && event.y >= top && event.y <= bottom))
        return false;
    view_.store((view() + 1) % 3, std::memory_order_relaxed);
    return true;
}

} // namespace chaos
