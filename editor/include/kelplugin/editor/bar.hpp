#pragma once

// The title bar's controls: the tempo box, the output fader, the icon buttons
// and their glyphs, and the figures the bar lays out and writes.

#include "kelplugin/params.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;

// The master clock's tempo, shown and stepped; synced (in a host with "Sync to
// DAW" on) it only shows the host's tempo.
void tempo_box(gui::Ui& ui, gui::Rect rect, KelParams& params, host::Gestures& gestures,
               Shared& shared, bool in_host);
// The "Output" fader with the stereo peak meter behind its handle.
void output(gui::Ui& ui, gui::Rect rect, KelParams& params, host::Gestures& gestures,
            std::array<float, 2> levels);

// "120 BPM" when the tempo is within 0.05 of its whole part, else "120.5 BPM".
std::string synced_tempo_text(float tempo);
// The tempo a drag reaches: 3 points per BPM (halves away from zero) from the
// start, within 30..300.
int tempo_after_drag(int start, float distance);
// The meter position 0..1 of a linear level on the "Output" range.
float meter_position(float level);

using Glyph = void (*)(const gui::Painter&, kelvane_ui::Color32, gui::Vec2);
namespace glyphs {
void gear(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
void tray(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
void load(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
void save(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
void notes(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
void keyboard(const gui::Painter& p, kelvane_ui::Color32 c, gui::Vec2 at);
} // namespace glyphs

// A plain themed button with a glyph instead of a label.
gui::Response icon_button(gui::Ui& ui, gui::Rect rect, bool selected, std::string_view id,
                          Glyph glyph);
// The same in the bar style, never selected.
gui::Response bar_icon(gui::Ui& ui, gui::Rect rect, std::string_view id, Glyph glyph);

// Where the patch well and its buttons sit in a bar from x0 to x1.
struct Well {
    float left = 0;
    float right = 0;
    float name_left = 0;
    float name_right = 0;
};
Well patch_well(float x0, float x1);

// "CPU 42%" or "CPU –".
std::string cpu_text(std::optional<float> average);

// The row an arrow of the patch well loads: a step from the playing row, or
// from outside the list the last row (back) or the first (forward).
std::optional<std::size_t> stepped_row(std::optional<std::size_t> current, std::size_t rows,
                                       int step);

// The notes toggle's hover text with the patch's warnings.
std::string notes_hover(bool open, const std::vector<std::string>& warnings);

} // namespace kelplugin::editor
