// Turning a compiled module's panel description into the editor's record.

#include "kelplugin/editor/own_panels.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/color.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace kelplugin::editor::own_panels {

namespace {

using rovivev::spec::Scaling;
using rovivev::spec::Spec;

constexpr std::array<float, 4> screen_color{0.11f, 0.12f, 0.13f, 1.0f};

struct Half {
    float x = 0.0f;
    float y = 0.0f;
};

// Tells whether an entry gives a usable size. Both sides must reach 1; NaN fails the comparison
// and counts as no size.
bool sized(float w, float h) {
    return w >= 1.0f && h >= 1.0f;
}

Rect box(float x, float y, float w, float h) {
    return {x, y, x + w, y + h};
}

// A slider is a slider whatever its scaling, but switches and buttons need a stepped parameter and
// otherwise become knobs. A stepped button running from 0 to 3 has more than two positions and
// becomes a selector; one from 0 to 1 is momentary or latching.
ControlKind kind_of(const native_host::PanelParam& entry, const rovivev::spec::ParamSpec& param,
                    bool stock) {
    const bool stepped = param.scaling == Scaling::stepped;
    if (entry.kind == "slider")
        return ControlKind::slider;
    if (stepped && entry.kind == "switch")
        return stock ? ControlKind::stock_selector : ControlKind::selector;
    if (stepped && entry.kind == "button") {
        if (stock)
            return ControlKind::stock_selector;
        if (param.max - param.min > 1.0f)
            return ControlKind::selector;
        return entry.momentary ? ControlKind::momentary : ControlKind::latching;
    }
    return ControlKind::knob;
}

// Stands in when the entry has no usable size. A slider's proportions still choose its direction:
// 0.9 by 0.5 gives a lying one, 60 by 14, as 0.9 exceeds 0.75, while 0 by 0 gives an upright one.
Half half_size(ControlKind kind, const native_host::PanelParam& entry) {
    switch (kind) {
    case ControlKind::latching:
    case ControlKind::momentary:
        return {9.0f, 9.0f};
    case ControlKind::slider:
        return entry.w > 1.5f * entry.h ? Half{30.0f, 7.0f} : Half{7.0f, 30.0f};
    case ControlKind::selector:
        return {7.0f, 14.0f};
    case ControlKind::stock_selector:
        return {15.0f, 6.0f};
    case ControlKind::knob:
        break;
    }
    return {15.0f, 15.0f};
}

// Goes through the spec's parameters, so controls come out in spec order and panel entries with an
// index outside the spec are ignored. A parameter without an entry gets no control, so a control's
// place in the list can differ from its parameter index j, which is stored with it.
std::vector<Control> controls_of(const native_host::Panel& panel, const Spec& spec, bool stock) {
    std::vector<Control> out;
    for (std::size_t j = 0; j < spec.params.size(); ++j) {
        auto entry = std::find_if(panel.params.begin(), panel.params.end(),
                                  [&](const native_host::PanelParam& p) { return p.index == j; });
        if (entry == panel.params.end())
            continue;
        ControlKind kind = kind_of(*entry, spec.params[j], stock);
        Rect rect;
        // With a size, x and y are the top left corner; without one they are the centre.
        if (sized(entry->w, entry->h)) {
            rect = box(entry->x, entry->y, entry->w, entry->h);
        } else {
            Half h = half_size(kind, *entry);
            rect = {entry->x - h.x, entry->y - h.y, entry->x + h.x, entry->y + h.y};
        }
        out.push_back({j, rect, kind});
    }
    return out;
}

// The result has exactly count jacks, and position i is jack i of the spec; one the panel doesn't
// mention keeps its default value. Positions are centres: a sized entry at x 10 with width 20
// gives 20.
std::vector<Jack> jacks_of(const std::vector<native_host::PanelJack>& entries, std::size_t count) {
    std::vector<Jack> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const native_host::PanelJack& e) { return e.index == i; });
        if (entry == entries.end())
            continue;
        if (sized(entry->w, entry->h))
            out[i] = {true, entry->x + entry->w / 2.0f, entry->y + entry->h / 2.0f};
        else
            out[i] = {true, entry->x, entry->y};
    }
    return out;
}

bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    // The length is tested first, because std::equal would otherwise read past the end of shorter
    // data.
    return bytes.size() >= 4 &&
           std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

// Keys start at 1 and don't repeat between threads, as the counter is atomic. A record with art
// gets a different key from the plain one it was copied from.
std::uint64_t next_key() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// Fields, labels and the background of SVG art, or why it isn't shown.
void read_svg(OwnPanel& p, std::string_view svg, const veridu::Limits& bounds) {
    // On failure the art kind set by the caller is taken back and the reason noted, with fields
    // and labels left untouched.
    auto read = veridu::reading(svg, bounds);
    if (!read) {
        p.art = Art::none;
        p.art_note = read.error();
        return;
    }
    p.background = read->background;
    for (const veridu::Field& f : read->fields)
        p.fields.push_back(
            {{f.x0, f.y0, f.x1, f.y1}, {f.color.r, f.color.g, f.color.b, f.color.a}});
    p.labels = std::move(read->labels);
}

} // namespace

// The bytes are laid out in memory as r, g, b, a on every platform, so the numeric value depends
// on byte order: 1, 2, 3, 4 is 0x04030201 on a little-endian machine.
Packed pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint8_t bytes[4] = {r, g, b, a};
    Packed out = 0;
    std::memcpy(&out, bytes, sizeof out);
    return out;
}

// Accepts six digits with or without leading # signs: "#ff8000" becomes 255, 128, 0 with full
// alpha. Other lengths, such as "#fff", and text that doesn't parse give all_set.
Packed light_color(std::string_view text) {
    while (text.starts_with('#'))
        text.remove_prefix(1);
    if (text.size() != 6)
        return all_set;
    using namespace kelvane_ui::theme;
    std::optional<Bits> bits = parse_bits("#" + std::string(text));
    if (!bits)
        return all_set;
    return pack(red_of(*bits), green_of(*bits), blue_of(*bits), 255);
}

// Makes the plain record, complete except for the art. Panels that aren't stock are marked as
// pending until with_art() has run, with or without art bytes.
OwnPanel build(const native_host::Panel& panel, const Spec& spec) {
    OwnPanel p;
    p.stock = panel.style == "stock";
    p.art_pending = !p.stock;
    p.knobs = controls_of(panel, spec, p.stock);
    p.inputs = jacks_of(panel.inputs, spec.inputs.size());
    p.outputs = jacks_of(panel.outputs, spec.outputs.size());
    // Screens are taken over only for stock panels, each also as a filled field in the screen
    // colour.
    if (p.stock) {
        for (const native_host::PanelScreen& s : panel.screens) {
            Rect r = box(s.x, s.y, s.w, s.h);
            p.screens.push_back(r);
            p.fields.push_back({r, screen_color});
        }
    }
    for (const native_host::PanelLight& l : panel.lights) {
        Light light;
        light.first = l.first;
        // A light without a size becomes a 6 by 6 square centred on its position.
        light.rect = sized(l.w, l.h) ? box(l.x, l.y, l.w, l.h)
                                     : Rect{l.x - 3.0f, l.y - 3.0f, l.x + 3.0f, l.y + 3.0f};
        for (const std::string& c : l.colors)
            light.colors.push_back(light_color(c));
        // Leaves each light with at least one colour.
        if (light.colors.empty())
            light.colors.push_back(all_set);
        p.lights.push_back(std::move(light));
    }
    for (const native_host::PanelText& t : panel.texts) {
        // NaN and negative sizes become 0, so later code needn't expect them.
        float size = std::isnan(t.size) || t.size < 0.0f ? 0.0f : t.size;
        p.texts.push_back({t.text, t.x, t.y, size, t.anchor == "center"});
    }
    for (const native_host::PanelLine& l : panel.lines)
        p.lines.push_back({l.x1, l.y1, l.x2, l.y2});
    p.width = panel.width;
    p.height = panel.height;
    p.key = next_key();
    return p;
}

// Works on a copy, so the plain record can stay in use elsewhere. A stock panel, or one without
// bytes, comes back with no art but no longer pending.
OwnPanel with_art(const OwnPanel& plain, std::optional<std::span<const std::uint8_t>> art,
                  const veridu::Limits& bounds) {
    OwnPanel p = plain;
    p.art_pending = false;
    p.key = next_key();
    if (art)
        p.art_bytes = *art;
    if (p.stock || p.art_bytes.empty())
        return p;
    if (is_png(p.art_bytes)) {
        p.art = Art::png;
        return p;
    }
    std::string_view text(reinterpret_cast<const char*>(p.art_bytes.data()), p.art_bytes.size());
    // The tag may stand anywhere in the text, since an XML declaration or comments can come before
    // it. Bytes that are neither PNG nor such text leave the art kind as it was, without a note.
    if (kelplugin::text::valid_utf8(text) && text.find("<svg") != std::string_view::npos) {
        // Must come before read_svg(), which resets it when the text can't be read.
        p.art = Art::svg;
        read_svg(p, text, bounds);
    }
    return p;
}

OwnPanel build(const native_host::Panel& panel, std::optional<std::span<const std::uint8_t>> art,
               const Spec& spec) {
    return with_art(build(panel, spec), art);
}

} // namespace kelplugin::editor::own_panels
