// The pictograms of panel buttons, drawn into the button's rectangle.

#include "kelplugin/editor/icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace kelplugin::editor::icons {

namespace {

namespace gui = kelvane_ui::gui;
constexpr float pi = std::numbers::pi_v<float>;

using Points = std::vector<gui::Vec2>; // in icon space: x 0..1, y +1 top .. −1 bottom

Points sampled(int n, const std::function<float(float)>& f) {
    Points out;
    for (int k = 0; k < n; ++k) {
        const float x = static_cast<float>(k) / static_cast<float>(n - 1);
        out.push_back({x, f(x)});
    }
    return out;
}

float sign(float u) {
    return u > 0 ? 1.0f : u < 0 ? -1.0f : 0.0f;
}

float decay(float x) {
    const float s = (x - 0.4f) / 0.6f;
    return 2 * (1 - s) * (1 - s) * (1 - s) - 1;
}

Points random_glide() {
    constexpr std::array<float, 6> L{0.35f, -0.55f, 0.9f, -0.15f, 0.55f, -0.8f};
    Points out;
    for (int j = 0; j < 40; ++j) {
        const float x = static_cast<float>(j) / 40;
        const int i = std::min(static_cast<int>(std::floor(5 * x)), 4);
        const float t = 5 * x - static_cast<float>(i);
        out.push_back({x, L[i] + (L[i + 1] - L[i]) * (1 - std::cos(pi * t)) / 2});
    }
    out.push_back({1, -0.8f});
    return out;
}

Points smooth_pulse() {
    constexpr std::array<float, 5> edges{0.14f, 0.3f, 0.46f, 0.72f, 0.84f};
    Points out;
    float y = 1;
    for (int j = 0; j < 60; ++j) {
        const float x = static_cast<float>(j) / 60;
        const auto passed =
            std::count_if(edges.begin(), edges.end(), [&](float e) { return e <= x; });
        const float target = passed % 2 == 1 ? -1.0f : 1.0f;
        y += (target - y) * 0.35f;
        out.push_back({x, y});
    }
    out.push_back({1, y + (-1 - y) * 0.35f});
    return out;
}

// The points of a polyline kind; empty for the other kinds.
Points polyline_of(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return sampled(33, [](float x) { return std::sin(2 * pi * x); });
    case 2:
        return {{0, -1}, {0.5f, 1}, {1, -1}};
    case 3:
        return {{0, -1}, {0, 1}, {1, -1}};
    case 4:
        return {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, -1}, {1, -1}, {1, 0}};
    case 5:
        return {{0, -1}, {0, 1}, {0.25f, 1}, {0.25f, -1}, {1, -1}};
    case 6:
        return {{0, -1}, {0, 1}, {0.1f, 1}, {0.1f, -1}, {1, -1}};
    case 7:
        return {{0, 0.35f},   {0.2f, 0.35f},  {0.2f, -0.55f}, {0.4f, -0.55f}, {0.4f, 0.9f},
                {0.6f, 0.9f}, {0.6f, -0.15f}, {0.8f, -0.15f}, {0.8f, 0.55f},  {1, 0.55f}};
    case 8:
        return random_glide();
    case 9:
        return {{0, 1},      {0.14f, 1},  {0.14f, -1}, {0.3f, -1}, {0.3f, 1},   {0.46f, 1},
                {0.46f, -1}, {0.72f, -1}, {0.72f, 1},  {0.84f, 1}, {0.84f, -1}, {1, -1}};
    case 10:
        return smooth_pulse();
    case 11:
        return {{0, -1}, {0, 1}, {0.5f, 0}, {0.5f, 0.7f}, {1, -1}};
    case 12:
        return sampled(41, [](float x) { return x <= 0.5f ? -std::cos(4 * pi * x) : -1.0f; });
    case 13:
        return sampled(41, [](float x) {
            const float b = 1 - std::fabs(x - 0.25f) / 0.25f;
            return x <= 0.5f ? 2 * b * b - 1 : -1.0f;
        });
    case 14:
        return {{0, -1}, {0.15f, 1}, {1, -1}};
    case 15:
        return {{0, -1}, {0.2f, 1}, {0.6f, 1}, {0.8f, -1}, {1, -1}};
    case 16:
        return {{0, 0}, {0, 1}, {0.3f, 1}, {0.3f, -1}, {1, -1}, {1, 0}};
    case 17:
        return {{0, 0},    {0.25f, 0}, {0.25f, -1}, {0.5f, -1},
                {0.5f, 1}, {0.75f, 1}, {0.75f, 0},  {1, 0}};
    case 18:
        return sampled(33, [](float x) { return std::sin(2 * pi * std::pow(x, 1.5f)); });
    case 19:
        return sampled(
            33, [](float x) { return 0.75f * std::sin(2 * pi * x) + 0.3f * std::sin(4 * pi * x); });
    case 20:
        return sampled(49, [](float x) {
            const float s = std::sin(2 * pi * x);
            return s * s * s * std::sqrt(std::fabs(s));
        });
    case 21:
        return sampled(49, [](float x) {
            const float s = std::sin(2 * pi * x);
            return 2.15f * s * (1 - 0.7f * s * s);
        });
    case 22:
        return sampled(41, [](float x) {
            const float t = 1 - x / 0.4f;
            return x <= 0.4f ? 2 * (1 - t * t * t) - 1 : decay(x);
        });
    case 23:
        return sampled(41, [](float x) { return x <= 0.4f ? 5 * x - 1 : decay(x); });
    case 24:
        return sampled(41, [](float x) {
            const float t = x / 0.4f;
            return x <= 0.4f ? 2 * t * t * t - 1 : decay(x);
        });
    case 25:
        return {{0, -1}, {0.4f, 1}, {1, -1}};
    case 26:
        return sampled(41, [](float x) { return std::max(std::sin(2 * pi * x), 0.0f); });
    case 27:
        return sampled(41, [](float x) { return -std::max(std::sin(2 * pi * x), 0.0f); });
    case 28:
        return sampled(41, [](float x) { return std::fabs(std::sin(2 * pi * x)); });
    case 29:
        return sampled(41, [](float x) { return -std::fabs(std::sin(2 * pi * x)); });
    case 30:
        return sampled(33, [](float x) {
            const float u = 2 * x - 1, a = 1 - std::fabs(u);
            return sign(u) * (1 - a * a * a);
        });
    case 31:
        return sampled(33, [](float x) {
            const float u = 2 * x - 1, a = 1 - std::fabs(u);
            return sign(u) * (1 - a * a);
        });
    case 32:
        return sampled(33, [](float x) {
            const float u = 2 * x - 1;
            return sign(u) * u * u;
        });
    case 33:
        return sampled(33, [](float x) {
            const float u = 2 * x - 1;
            return u * u * u;
        });
    case 42:
        return {{0, 0}, {1, 1}};
    case 43:
        return {{0, 1}, {1, 0}};
    case 44:
        return {{0, -1}, {1, 0}};
    case 45:
        return {{0, 0}, {1, -1}};
    case 46:
        return {{0, -1}, {1, 1}};
    case 47:
        return {{0, 1}, {1, -1}};
    default:
        return {};
    }
}

// The colour with every channel at p %.
kelvane_ui::Color32 dimmed(kelvane_ui::Color32 c, float percent) {
    auto ch = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(
            std::clamp(static_cast<float>(v) * percent / 100 + 0.5f, 0.0f, 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// The kinds that are not polylines.
void special(const gui::Painter& painter, const Geometry& g, std::uint8_t kind,
             kelvane_ui::Color32 color) {
    const gui::Rect& in = g.inner;
    const float wi = in.width(), hi = in.height(), li = in.left(), my = in.center().y;
    const float w = 0.22f * g.e;
    const gui::Stroke guide = g.guide;
    const gui::Stroke main = g.main;
    auto y_at = [&](float y) { return my - y * hi / 2; };
    switch (kind) {
    case 0: {
        const float r = 0.3f * g.e;
        std::vector<gui::Vec2> ring;
        for (int i = 0; i < 25; ++i) {
            const float a = (-45.0f + 11.25f * static_cast<float>(i)) * pi / 180;
            ring.push_back({g.c.x + r * std::cos(a), g.c.y + r * std::sin(a)});
        }
        painter.polyline(ring, main);
        painter.line_segment({g.c.x, g.c.y - 1.2f * r}, {g.c.x, g.c.y - 0.15f * r}, main);
        return;
    }
    case 34:
    case 35:
    case 36: {
        painter.line_segment({li + 0.2f * wi, my}, {li + 0.8f * wi, my}, guide);
        const float x = in.center().x;
        const float from = kind == 35 ? 0.0f : -1.0f;
        const float to = kind == 36 ? 0.0f : 1.0f;
        arrow(painter, main, {x, y_at(from)}, {x, y_at(to)}, w);
        return;
    }
    case 37:
        arrow(painter, main, {li, my}, {li + 0.78f * wi, my}, w);
        painter.line_segment({li + 0.95f * wi, my + 0.45f * hi}, {li + 0.95f * wi, my - 0.45f * hi},
                             main);
        return;
    case 38: {
        const gui::Rect loop{{li + 0.1f * wi, my - 0.35f * hi}, {li + 0.9f * wi, my + 0.35f * hi}};
        const float radius = std::trunc(std::clamp(0.45f * loop.height(), 0.0f, 255.0f));
        painter.rect_stroke(loop, radius, main);
        const float cx = loop.center().x;
        arrow(painter, main, {cx - 0.7f * w, loop.top()}, {cx + 0.5f * w, loop.top()}, w);
        return;
    }
    case 39:
    case 40:
    case 41: {
        const float j = std::max(0.14f * g.e, 1.0f);
        const gui::Rect key = g.button.shrink(j);
        if (kind == 41) {
            painter.rect_filled(key, 1, {0, 0, 0, 160});
            painter.rect_stroke(key, 1, {0.8f * main.width, color});
            return;
        }
        painter.rect_filled(key, 1, dimmed(color, 85));
        if (kind == 40)
            painter.circle_filled(key.center(), std::max(0.12f * g.e, 1.0f), {0, 0, 0, 200});
        return;
    }
    default:
        return;
    }
}

} // namespace

Geometry geometry(gui::Rect button, kelvane_ui::Color32 color) {
    Geometry g;
    g.button = button;
    g.e = std::min(button.width(), button.height());
    g.c = button.center();
    g.inner = gui::Rect::from_center_size(
        g.c, {button.width() - 0.3f * g.e, button.height() - 0.36f * g.e});
    g.main = {std::clamp(0.1f * g.e, 0.8f, 2.0f), color};
    g.guide = {0.6f * g.main.width, dimmed(color, 45)};
    return g;
}

std::vector<gui::Vec2> icon_points(gui::Rect button, std::uint8_t kind) {
    const Geometry g = geometry(button, {});
    std::vector<gui::Vec2> out;
    for (const gui::Vec2 p : polyline_of(kind))
        out.push_back({g.inner.left() + p.x * g.inner.width(),
                       g.inner.center().y - p.y * g.inner.height() / 2});
    return out;
}

void arrow(const gui::Painter& painter, gui::Stroke stroke, gui::Vec2 from, gui::Vec2 to, float w) {
    painter.line_segment(from, to, stroke);
    const gui::Vec2 d = to - from;
    const float len = std::hypot(d.x, d.y);
    const gui::Vec2 u = len > 0 ? d * (1 / len) : gui::Vec2{0, 0};
    const gui::Vec2 n{-u.y, u.x};
    const gui::Vec2 base = to - u * w;
    const std::array<gui::Vec2, 3> head{to, base + n * (0.6f * w), base - n * (0.6f * w)};
    painter.convex_polygon(head, stroke.color);
}

void draw(const gui::Painter& painter, gui::Rect rect, std::uint8_t kind,
          kelvane_ui::Color32 color) {
    if (kind >= icon_count)
        return;
    const Geometry g = geometry(rect, color);
    if (kind >= 42) {
        const float my = g.inner.center().y;
        painter.line_segment({g.inner.left(), my}, {g.inner.right(), my}, g.guide);
    }
    const std::vector<gui::Vec2> points = icon_points(rect, kind);
    if (!points.empty()) {
        painter.polyline(points, g.main);
        return;
    }
    special(painter, g, kind, color);
}

} // namespace kelplugin::editor::icons
