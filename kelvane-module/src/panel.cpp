/*
 * Collects the parts of a panel in lists and writes them as one JSON object. Controls, jacks and
 * lights are given by their centres and stored by corner and size, while lines and screens are
 * stored as given. Each knob, selector or jack also becomes the last placed part, which a
 * following label() call uses for its position, so the order of those calls matters.
 */
#include "kelvane_module/panel.hpp"

#include "json_text.hpp"

#include <utility>

namespace kelvane_module::panel {

namespace {

// Starts with a comma, so the object must already hold a member. The key is copied without
// escaping and must not need any.
void append_member(std::string& out, const char* key, float value) {
    out += ", \"";
    out += key;
    out += "\": ";
    json_text::append_number(out, value);
}

void append_rect(std::string& out, float x, float y, float w, float h) {
    append_member(out, "x", x);
    append_member(out, "y", y);
    append_member(out, "w", w);
    append_member(out, "h", h);
}

void append_places(std::string& out, const std::vector<ControlPlace>& places, bool with_kind) {
    json_text::append_list(out, places, [&](const ControlPlace& c) {
        out += "{\"index\": ";
        out += std::to_string(c.index);
        append_rect(out, c.x, c.y, c.w, c.h);
        if (with_kind) {
            out += ", \"kind\": ";
            json_text::append_string(out, c.kind);
        }
        out += '}';
    });
}

} // namespace

Panel::Panel(float width, float height, bool stock) : width(width), height(height), stock(stock) {}

Panel& Panel::place(std::vector<ControlPlace>& list, ControlPlace c, bool jack) {
    // label() reads this copy of the rectangle, so it need not know which of the lists took the
    // part.
    last_ = Placed{jack, c.x, c.y, c.w, c.h};
    list.push_back(std::move(c));
    return *this;
}

Panel& Panel::knob(std::size_t index, float x, float y, float size) {
    // The centre becomes a corner: a knob of size 20 at x = 50 is stored with x = 40 and w = 20.
    return place(params, {"knob", index, x - size / 2, y - size / 2, size, size}, false);
}

Panel& Panel::selector(std::size_t index, float x, float y, float width) {
    return place(params, {"button", index, x - width / 2, y - 6, width, 12}, false);
}

Panel& Panel::input(std::size_t index, float x, float y) {
    const float s = jack_size();
    return place(inputs, {"", index, x - s / 2, y - s / 2, s, s}, true);
}

Panel& Panel::output(std::size_t index, float x, float y) {
    const float s = jack_size();
    return place(outputs, {"", index, x - s / 2, y - s / 2, s, s}, true);
}

// Does nothing until a control or jack has been placed. A jack's text goes 6 before its y edge, a
// control's 6 past its far edge: a knob of size 20 centred at (50, 40) is stored with y = 30, so
// its text lands at (50, 56). The last placed part is kept, so a second label() call puts its text
// on the same spot.
Panel& Panel::label(std::string text) {
    if (!last_)
        return *this;
    const Placed& p = *last_;
    if (p.jack)
        texts.push_back({std::move(text), p.x + p.w / 2, p.y - 6, 7.5f, true});
    else
        texts.push_back({std::move(text), p.x + p.w / 2, p.y + p.h + 6, 8.5f, true});
    return *this;
}

Panel& Panel::text(std::string text, bool centred, float x, float y, float size) {
    texts.push_back({std::move(text), x, y, size, centred});
    return *this;
}

Panel& Panel::light(std::size_t first, std::vector<std::string> colors, float x, float y,
                    float size) {
    lights.push_back({first, x - size / 2, y - size / 2, size, size, std::move(colors)});
    return *this;
}

Panel& Panel::line(float x1, float y1, float x2, float y2) {
    lines.push_back({x1, y1, x2, y2});
    return *this;
}

Panel& Panel::screen(float x, float y, float w, float h) {
    screens.push_back({x, y, w, h});
    return *this;
}

std::string Panel::to_json() const {
    std::string out = "{\"width\": ";
    json_text::append_number(out, width);
    append_member(out, "height", height);
    out += ", \"params\": ";
    append_places(out, params, true);
    out += ", \"inputs\": ";
    // Jacks are written without their kind; only the params above carry one.
    append_places(out, inputs, false);
    out += ", \"outputs\": ";
    append_places(out, outputs, false);
    out += ", \"lights\": ";
    json_text::append_list(out, lights, [&](const LightPlace& l) {
        out += "{\"first\": ";
        out += std::to_string(l.first);
        append_rect(out, l.x, l.y, l.w, l.h);
        out += ", \"colors\": ";
        json_text::append_list(out, l.colors,
                               [&](const std::string& c) { json_text::append_string(out, c); });
        out += '}';
    });
    // Texts, lines and screens are written for a stock panel only. On other panels the calls that
    // add them still fill the lists, but nothing of them reaches the document.
    if (stock) {
        out += ", \"style\": \"stock\", \"texts\": ";
        json_text::append_list(out, texts, [&](const Text& t) {
            out += "{\"x\": ";
            json_text::append_number(out, t.x);
            append_member(out, "y", t.y);
            out += ", \"text\": ";
            json_text::append_string(out, t.text);
            append_member(out, "size", t.size);
            if (t.centred)
                out += ", \"anchor\": \"center\"";
            out += '}';
        });
        out += ", \"lines\": ";
        json_text::append_list(out, lines, [&](const std::array<float, 4>& l) {
            out += "{\"x1\": ";
            json_text::append_number(out, l[0]);
            append_member(out, "y1", l[1]);
            append_member(out, "x2", l[2]);
            append_member(out, "y2", l[3]);
            out += '}';
        });
        out += ", \"screens\": ";
        json_text::append_list(out, screens, [&](const std::array<float, 4>& s) {
            out += "{\"x\": ";
            json_text::append_number(out, s[0]);
            append_member(out, "y", s[1]);
            append_member(out, "w", s[2]);
            append_member(out, "h", s[3]);
            out += '}';
        });
    }
    out += '}';
    return out;
}

} // namespace kelvane_module::panel
