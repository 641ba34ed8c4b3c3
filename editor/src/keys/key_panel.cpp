#include "kelplugin/editor/keys.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "keyboards/hit.hpp"
#include "keyboards/layouts.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kelplugin::editor::keys {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::Color32;
using kelvane_ui::theme::Role;

std::size_t layout_number(const std::optional<std::string>& setting) {
    if (setting == "Isomorphic")
        return 1;
    if (setting == "Drumpad")
        return 2;
    return 0;
}

std::optional<Color32> parse_color(std::string_view text) {
    if (text.size() < 2 || text[0] != '#')
        return std::nullopt;
    std::string_view digits = text.substr(1);
    if (digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return Color32{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value), 255};
}

std::string note_name(std::uint8_t note) {
    static constexpr const char* names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                            "F#", "G",  "G#", "A",  "A#", "B"};
    return names[note % 12] + std::to_string(note / 12 - 1);
}

std::string info_line(const keyboards::Keyboard& runtime, const std::optional<Hint>& hint) {
    std::vector<std::string> parts;
    const bool octave_keys =
        std::any_of(runtime.def.keys.begin(), runtime.def.keys.end(),
                    [](const keyboards::Key& k) { return k.action.has_value(); });
    if (octave_keys)
        parts.push_back((runtime.octave >= 0 ? "octave +" : "octave ") +
                        std::to_string(runtime.octave));
    if (hint)
        parts.push_back("computer keys from " +
                        note_name(static_cast<std::uint8_t>(std::clamp(hint->base, 0, 127))));
    std::string line;
    for (const std::string& p : parts)
        line += (line.empty() ? "" : "   ·   ") + p;
    return line;
}

std::uint64_t touch_pointer(std::uint64_t touch) {
    return touch == std::numeric_limits<std::uint64_t>::max() ? 1 : touch + 1;
}

namespace {

// The keyboard's place on screen: one scale for both axes, centred.
struct Placement {
    gui::Rect rect;
    float scale = 1;
    keyboards::Point to_layout(gui::Vec2 p) const {
        return {(p.x - rect.left()) / scale, (p.y - rect.top()) / scale};
    }
    gui::Vec2 to_screen(float u, float v) const {
        return {rect.left() + u * scale, rect.top() + v * scale};
    }
};

Placement place(gui::Rect area, const keyboards::KeyboardDef& def) {
    const float s = std::min(area.width() / def.size[0], area.height() / def.size[1]);
    const gui::Vec2 size{def.size[0] * s, def.size[1] * s};
    return {gui::Rect::from_center_size(area.center(), size), s};
}

void choose_layout(Keys& keys, std::size_t index) {
    keys.runtime.release_all(keys.events);
    keys.mouse_down = false;
    keys.touch_ids.clear();
    keys.layout_index = index;
    auto made = keyboards::Keyboard::from_json(keyboards::LAYOUTS[index].json);
    if (!made)
        throw std::logic_error("the built-in layouts are valid");
    keys.runtime = std::move(*made);
}

void touches(Keys& keys, gui::Ui& ui, const Placement& at) {
    for (const gui::Event& e : ui.input().events) {
        const auto* t = std::get_if<gui::event::Touch>(&e);
        if (t == nullptr)
            continue;
        const std::uint64_t id = touch_pointer(t->id);
        const auto tracked = std::find(keys.touch_ids.begin(), keys.touch_ids.end(), id);
        keyboards::Phase phase = keyboards::Phase::Move;
        switch (t->phase) {
        case gui::TouchPhase::start: {
            const auto layer = ui.ctx().layer_at(t->pos);
            if (!at.rect.contains(t->pos) || (layer && *layer != ui.layer()) ||
                tracked != keys.touch_ids.end())
                continue;
            keys.touch_ids.push_back(id);
            phase = keyboards::Phase::Down;
            break;
        }
        case gui::TouchPhase::move:
            if (tracked == keys.touch_ids.end())
                continue;
            break;
        case gui::TouchPhase::end:
        case gui::TouchPhase::cancel:
            if (tracked == keys.touch_ids.end())
                continue;
            keys.touch_ids.erase(tracked);
            phase = keyboards::Phase::Up;
            break;
        }
        keys.runtime.touch({id, at.to_layout(t->pos), phase, std::nullopt}, keys.events);
    }
}

void mouse(Keys& keys, gui::Ui& ui, const Placement& at, const gui::Response& area) {
    const auto& input = ui.input();
    const bool touch_events =
        std::any_of(input.events.begin(), input.events.end(), [](const gui::Event& e) {
            return std::holds_alternative<gui::event::Touch>(e);
        });
    const bool touch_in_use = touch_events || !keys.touch_ids.empty();
    const auto& pointer = input.pointer;
    const bool usable = !touch_in_use && pointer.pos.has_value();
    const bool held = pointer.is_down(gui::PointerButton::primary);
    const auto sample = [&](keyboards::Phase phase, gui::Vec2 pos) {
        keys.runtime.touch({0, at.to_layout(pos), phase, std::nullopt}, keys.events);
    };
    if (!keys.mouse_down) {
        if (usable && pointer.went_down(gui::PointerButton::primary) && area.hovered) {
            sample(keyboards::Phase::Down, *pointer.pos);
            keys.mouse_down = true;
            keys.mouse_pos = *pointer.pos;
        }
    } else if (!held) {
        sample(keyboards::Phase::Up, usable ? *pointer.pos : keys.mouse_pos);
        keys.mouse_down = false;
    } else if (usable) {
        if (*pointer.pos != keys.mouse_pos)
            sample(keyboards::Phase::Move, *pointer.pos);
        keys.mouse_pos = *pointer.pos;
    }
}

void draw_keys(const Keys& keys, gui::Ui& ui, const Placement& at,
               const std::optional<Hint>& hint) {
    const gui::Painter p = ui.painter().with_clip_rect(at.rect.expand(1));
    const keyboards::KeyboardDef& def = keys.runtime.def;
    const Color32 window = theme::color(Role::window);
    for (std::size_t i = 0; i < def.keys.size(); ++i) {
        const keyboards::Key& key = def.keys[i];
        bool lit = std::any_of(keys.runtime.touches.begin(), keys.runtime.touches.end(),
                               [&](const keyboards::Touch& t) { return t.key == i; });
        if (hint && key.note) {
            const int note = std::clamp(12 * keys.runtime.octave + *key.note, 0, 127);
            lit = lit || std::any_of(hint->held.begin(), hint->held.end(),
                                     [&](const Held& h) { return h.note == note; });
        }
        const std::optional<Color32> own = key.color ? parse_color(*key.color) : std::nullopt;
        const Color32 fill =
            lit ? theme::color(Role::accent) : own.value_or(theme::color(Role::button_hover));
        const keyboards::Rect box = keyboards::extent(key.shape);
        if (const auto* r = std::get_if<keyboards::Rect>(&key.shape)) {
            const gui::Rect screen{at.to_screen(r->x, r->y),
                                   at.to_screen(r->x + r->width, r->y + r->height)};
            p.rect(screen, 3, fill, {1, window});
        } else if (const auto* poly = std::get_if<keyboards::Polygon>(&key.shape)) {
            std::vector<gui::Vec2> corners;
            for (const keyboards::Point& c : poly->corners)
                corners.push_back(at.to_screen(c.x, c.y));
            p.convex_polygon(corners, fill);
            if (window.a != 0)
                p.polyline(corners, {1, window}, true);
        }
        if (key.label) {
            const float cy =
                box.height > 2 * box.width ? box.y + box.height - 12 : box.y + box.height / 2;
            const float brightness = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
            const Color32 ink =
                brightness > 128 ? Color32{0x2a, 0x2a, 0x2a, 255} : Color32{0xc8, 0xc8, 0xc8, 255};
            p.text(at.to_screen(box.x + box.width / 2, cy), gui::Align2::center_center(),
                   *key.label, gui::FontId::proportional(9), ink);
        }
    }
}

} // namespace

std::optional<std::string> KeyPanel::show(Keys& keys, gui::Ui& ui, gui::Rect rect, NoteQueue& queue,
                                          const std::optional<Hint>& hint) {
    const gui::Rect content = widgets::section(ui, rect, "Keyboard");
    const float x = rect.left();
    const float y = rect.top();
    std::optional<std::string> chosen;
    float leftmost = rect.right();
    for (std::size_t i = keyboards::LAYOUTS.size(); i-- > 0;) {
        const float right =
            rect.right() - 12 - static_cast<float>(keyboards::LAYOUTS.size() - 1 - i) * 94;
        const gui::Rect b{{right - 88, y + 6}, {right, y + 28}};
        leftmost = b.left();
        const bool selected = i == keys.layout_index;
        if (widgets::button(ui, b, "layout", i, std::string(keyboards::LAYOUTS[i].name), selected)
                .clicked &&
            !selected) {
            choose_layout(keys, i);
            chosen = std::string(keyboards::LAYOUTS[i].name);
        }
    }
    const gui::FontId font = gui::FontId::proportional(10);
    ui.painter().text(
        {x + 104, y + 17}, gui::Align2::left_center(),
        widgets::fit(ui, info_line(keys.runtime, hint), font, leftmost - 14 - (x + 104)), font,
        theme::color(Role::faint));

    const gui::Rect area{{content.left(), content.top() + 4},
                         {content.right(), content.bottom() - 4}};
    const Placement at = place(area, keys.runtime.def);
    const gui::Response r =
        ui.interact(at.rect, gui::Id("keyboard-keys"), gui::Sense::click_and_drag());
    touches(keys, ui, at);
    mouse(keys, ui, at, r);
    for (const keyboards::Event& e : keys.events)
        (void)queue.push(e);
    keys.events.clear();
    draw_keys(keys, ui, at, hint);
    return chosen;
}

} // namespace kelplugin::editor::keys
