#pragma once

// The ready-to-draw panel of a compiled module that describes its own: control
// and jack places, lights, texts, lines, art and the art's coloured fields and
// labels. One record per module kind, shared read-only and kept for the
// process; rebuilt only when the native host hands out a new kind record.
// The art is read on a thread of its own, within the bounds of panel art: the
// panel shows plain until a later record with the art takes its place, and
// art past the bounds is refused with a note and the panel stays plain.

#include "kelplugin/editor/patch/rect.hpp"
#include "kelvane_ui/gui/texture.hpp"
#include "native_host/native.hpp"
#include "rovivev/spec/spec.hpp"
#include "veridu/limits.hpp"
#include "veridu/panel.hpp"
#include "veridu/render.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::own_panels {

using patch::Rect;

enum class Art : std::uint8_t { none, svg, png };

// How a control of an own panel looks and acts.
enum class ControlKind : std::uint8_t {
    latching = 0,  // an on/off button
    momentary = 1, // a button held down
    knob = 2,
    slider = 3,
    selector = 4, // a switch or a multi-way button
    stock_selector = 6,
};

struct Control {
    std::uint64_t param = 0;
    Rect rect;
    ControlKind kind = ControlKind::knob;
    bool operator==(const Control&) const = default;
};

struct Jack {
    bool placed = false;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Jack&) const = default;
};

// A colour as the bytes R, G, B, A in memory order.
using Packed = std::uint32_t;
Packed pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// Opaque white: what an unreadable colour text gives.
inline constexpr Packed all_set = 0xFFFFFFFFu;

struct Light {
    std::vector<Packed> colors;
    std::uint64_t first = 0; // the module light the entry starts at
    Rect rect;
    bool operator==(const Light&) const = default;
};

struct Text {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    bool centred = false;
    bool operator==(const Text&) const = default;
};

struct Line {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    bool operator==(const Line&) const = default;
};

struct Fill {
    Rect rect;
    std::array<float, 4> color{};
    bool operator==(const Fill&) const = default;
};

struct OwnPanel {
    Art art = Art::none;
    // The art is still to be read; the record that has it comes later.
    bool art_pending = false;
    // Why the module's art is not shown: it doesn't read, or it is past what
    // panel art may take.
    std::optional<std::string> art_note;
    // The art as the module holds it; valid while `native` lives.
    std::span<const std::uint8_t> art_bytes;
    std::vector<Control> knobs; // in parameter order; parameters not on the panel left out
    std::vector<Jack> inputs;   // one per input of the spec
    std::vector<Jack> outputs;  // one per output
    std::vector<Light> lights;
    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Fill> fields;
    std::vector<Rect> screens; // only in the stock style
    std::vector<veridu::Label> labels;
    std::optional<veridu::Rgba> background;
    float width = 0.0f;
    float height = 0.0f;
    // Names this record's art in the picture caches: a serial, one per record
    // built, so a kind's new record never shows an older one's pictures.
    std::uint64_t key = 0;
    // How the art is toned; none gives 0.94 for each.
    std::optional<std::array<float, 3>> tones;
    // The kind record the panel was made from; it keeps the art alive.
    std::shared_ptr<const native_host::Native> native;
    bool stock = false;
};

// The colour of a light's colour text: six hexadecimal digits after any
// number of "#", else opaque white.
Packed light_color(std::string_view text);

// The record of a panel description and the kind's spec, without its art:
// the art of a panel that isn't in the stock style is still to be read.
OwnPanel build(const native_host::Panel& panel, const rovivev::spec::Spec& spec);
// The record with its art: PNG art as it is, SVG art read within the bounds
// (its background, fields and labels), or none with the note why not. A new
// record, with a key of its own.
OwnPanel with_art(const OwnPanel& plain, std::optional<std::span<const std::uint8_t>> art,
                  const veridu::Limits& bounds = veridu::limits);
// Both at once.
OwnPanel build(const native_host::Panel& panel, std::optional<std::span<const std::uint8_t>> art,
               const rovivev::spec::Spec& spec);

// How the colours of a module's own art are re-toned into the look: the
// colour the art was designed on, the look's panel colour that colour turns
// into, the colour of the furthest departures from it, and the second
// candidate for readable marks.
struct Tones {
    veridu::Rgba art_ground{0.94f, 0.94f, 0.94f, 1.0f};
    veridu::Rgba panel;
    veridu::Rgba far;
    veridu::Rgba ink;

    // The colour to paint instead of `paint` (its alpha kept).
    veridu::Rgba of(veridu::Rgba paint, const veridu::PaintContext& context) const;
};

// The source's hue and saturation at the target's lightness, weighted by how
// colourful the source is: a grey source leaves the target as it is.
veridu::Rgba hued(veridu::Rgba source, veridu::Rgba target);

// The SVG art rendered through the tones at that size, in straight alpha as
// textures take it; none when it does not render.
std::optional<kelvane_ui::gui::ColorImage> drawn(std::string_view svg, std::uint32_t width,
                                                 std::uint32_t height, const Tones& tones);

// The kind's own panel from the process-wide cache; none for kinds that are
// not compiled modules, that the host does not know or that describe none.
// Never waits for art being read (but see AtOnce); the first call for a kind
// record starts the reading of its art.
std::shared_ptr<const OwnPanel> of(std::string_view kind);

// While one lives on a thread, `of` gives the panels of that thread with
// their art, waiting for art being read: for pictures drawn off the screen.
class AtOnce {
public:
    AtOnce();
    ~AtOnce();
    AtOnce(const AtOnce&) = delete;
    AtOnce& operator=(const AtOnce&) = delete;

private:
    bool before_;
};

// Why the art of the kind's panel is not shown, once its reading has said so.
std::optional<std::string> art_note(std::string_view kind);

} // namespace kelplugin::editor::own_panels

namespace kelplugin::editor::patch {

// The own panel of a module kind, if it has one.
inline std::shared_ptr<const own_panels::OwnPanel> own_panel(std::string_view kind) {
    return own_panels::of(kind);
}

} // namespace kelplugin::editor::patch
