// The faces of the wavetable oscillator and the sample players: the wave the
// oscillator plays, or the overview of the sample being played and where it
// plays, with a caption naming the table or sample, or saying why there is
// none.

#include "special.hpp"
#include "tables.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "rovivev/modules/kel/wavetables.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <array>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
namespace wavetables = rovivev::modules::kel::wavetables;
using theme::Role;

namespace {

// One face's picture band and its scales.
struct Band {
    // Only a reference: a Band must not outlive the painter of the face it is made for.
    const gui::Painter& painter;
    gui::Rect rect;
    // The y of a zero value; larger values lie above it, at a smaller y.
    float middle = 0.0f;
    float h = 0.0f; // the height of a full-scale value
    float t = 0.0f; // line width unit, never below 0.5
    float zoom = 1.0f;

    // Turns a fraction of the width into an x. It doesn't limit u, so callers do that first where
    // u could pass the band's edge.
    float x_at(float u) const { return rect.min.x + u * rect.width(); }
};

// What the caption says and whether it names something that plays.
struct Caption {
    std::string text;
    bool loaded = false;
};

// Empty when the view has no lights at all or find gives nothing for this one, which lets callers
// fall back to a stored knob value.
std::optional<float> light(const PanelFace& p, std::size_t n) {
    if (p.view.lights == nullptr)
        return std::nullopt;
    return p.view.lights->find(p.panel.module->id, n);
}

// Fills 96 values from a built-in table or the module's file, then draws them as one line. Without
// a readable file it returns a caption early and the band stays without a wave.
Caption wave(const PanelFace& p, const Band& b, std::uint64_t variation) {
    const rovivev::patch::ModuleInst& m = *p.panel.module;
    const rovivev::patch::Patch& patch = p.view.patch;
    // A reported light 0 goes before the stored knob, so the picture can follow a position that
    // differs from the patch.
    const float position = light(p, 0).value_or(named_value(patch, variation, m, p.spec, "Pos"));
    // Limited at 0 because the number becomes an unsigned index below: a knob at -3 shows table 0.
    const int table = std::max(
        rovivev::numeric::sat_round<int>(named_value(patch, variation, m, p.spec, "Table")), 0);
    const bool step = named_value(patch, variation, m, p.spec, "Scan") >= 0.5f;

    constexpr std::size_t points = 96;
    std::array<float, points> values{};
    Caption caption;
    // Below file_table the number is a valid index into the nine names; 9 and anything above it
    // take the file branches.
    if (table < file_table) {
        wavetables::picture(static_cast<std::size_t>(table), step, values, position);
        caption = {std::string(built_in_tables[static_cast<std::size_t>(table)]), true};
    } else if (!m.file) {
        return {"Click to choose a file", false};
    } else {
        auto bank = wavetables::user_bank(*m.file);
        if (!bank)
            return {file_title(*m.file) + ": can't be read", false};
        wavetables::picture_of(**bank, step, values, position);
        caption = {file_title(*m.file), true};
    }

    std::array<gui::Vec2, points + 1> line;
    const float w = b.rect.width() / static_cast<float>(points);
    // y grows downwards, so the value is subtracted: at zoom 1 a value of 0.5 lies 0.5 * 14 = 7
    // above the middle.
    for (std::size_t i = 0; i < points; ++i)
        line[i] = {b.rect.min.x + static_cast<float>(i) * w, b.middle - values[i] * b.h};
    // The cycle closes at the right edge.
    line[points] = {b.rect.max.x, b.middle - values[0] * b.h};
    b.painter.polyline(line, {1.5f * b.t, theme::color(Role::accent)});
    return caption;
}

// Draws one upright line per stored pair, from its low to its high value, and colours those
// between start and end as the part that plays.
void overview(const samples::Sample& sample, const Band& b, float start, float end) {
    constexpr auto columns = static_cast<float>(samples::overview_columns);
    // On a narrow band the lines keep the width b.t and overlap instead of getting too thin to
    // see.
    const float width = std::max(b.t, b.rect.width() / columns);
    for (std::size_t i = 0; i < sample.overview.size(); ++i) {
        // The centre of the column, so that the first and last lines don't sit on the band's
        // edges.
        const float u = (static_cast<float>(i) + 0.5f) / columns;
        const float x = b.x_at(std::min(u, 1.0f));
        const float lo = rovivev::numeric::clamp(sample.overview[i].first, -1.0f, 1.0f);
        const float hi = rovivev::numeric::clamp(sample.overview[i].second, -1.0f, 1.0f);
        // end may be above 1, as it is start plus length; the accent colour then simply runs to
        // the right edge.
        const bool inside = start <= u && u <= end;
        // Half a line unit is added at both ends, so a silent column, with lo and hi both 0, still
        // shows as a mark b.t high.
        b.painter.line_segment(
            {x, b.middle - hi * b.h - b.t / 2.0f}, {x, b.middle - lo * b.h + b.t / 2.0f},
            {width, inside ? theme::color(Role::accent) : theme::accent_alpha(80)});
    }
}

void play_line(const Band& b, float u) {
    const float x = b.x_at(rovivev::numeric::clamp(u, 0.0f, 1.0f));
    b.painter.line_segment({x, b.rect.min.y}, {x, b.rect.max.y}, {b.t, theme::color(Role::value)});
}

// Returns early with a caption while there is no bank to draw. With one, it finds the sample that
// plays, draws its overview, and puts the play marks on top.
Caption sample(const PanelFace& p, const Band& b, std::uint64_t variation) {
    const rovivev::patch::ModuleInst& m = *p.panel.module;
    if (!m.file)
        return {"Click to choose samples", false};
    const std::string& file = *m.file;
    const SampleState state = sample_state(file);
    if (!state.bank) {
        if (state.missing) {
            // The room left by a margin of 4 on each side, measured in the font size caption_plate
            // draws with, so that what fits here fits there.
            const float room = b.rect.width() - 8.0f * b.zoom;
            const gui::FontId font = gui::FontId::proportional(8.0f * b.zoom);
            gui::Context& ctx = b.painter.ctx();
            return {missing_caption(
                        file, [&](std::string_view t) { return ctx.text_size(t, font).x <= room; }),
                    false};
        }
        if (state.failure)
            return {file_title(file) + ": can't be read", false};
        // Neither missing nor failed, but nothing to show: a bank without samples also ends here,
        // since sample_state drops it.
        return {file_title(file), false};
    }

    const bool grains = p.spec.kind == "kel/Grains";
    const rovivev::patch::Patch& patch = p.view.patch;
    const samples::Bank& bank = *state.bank;
    // The light with the sample number is 1 for grains and 2 for the other players. The bank holds
    // at least one sample here, so the wrapped index is always valid.
    const std::size_t index =
        sample_index(light(p, grains ? 1 : 2), named_value(patch, variation, m, p.spec, "Sample"),
                     bank.samples.size());
    const samples::Sample& s = bank.samples[index];
    float start = 0.0f;
    float end = 1.0f;
    if (!grains) {
        start = named_value(patch, variation, m, p.spec, "Start");
        end = start + named_value(patch, variation, m, p.spec, "Length");
    }
    overview(s, b, start, end);

    if (!grains) {
        // Light 1 acts as a switch for the play line; without lights it counts as 0 and no line is
        // drawn.
        if (light(p, 1).value_or(0.0f) >= 0.5f)
            play_line(b, light(p, 0).value_or(0.0f));
    } else {
        // Lights 2 to 9 each place one dot along the bottom edge. A light at 0 or missing gives no
        // dot, so a dot never stands exactly at the left edge.
        for (std::size_t n = 2; n <= 9; ++n) {
            const std::optional<float> g = light(p, n);
            if (g && *g > 0.0f)
                b.painter.circle_filled({b.x_at(std::min(*g, 1.0f)), b.rect.max.y - 1.5f * b.zoom},
                                        1.5f * b.zoom, theme::color(Role::value));
        }
        // Unlike the other players, grains always get a line: at the Pos knob when there is no
        // light 0.
        play_line(b, light(p, 0).value_or(named_value(patch, variation, m, p.spec, "Pos")));
    }

    return {bank_caption(file, index, bank.samples.size(), s.name), true};
}

// The wavetable's caption: faint text over the wave, without a plate.
void caption_text(const Band& b, const Caption& c) {
    const float z = b.zoom;
    b.painter.text(b.rect.min + gui::Vec2{4.0f, 2.0f} * z, gui::Align2::left_top(), c.text,
                   gui::FontId::proportional(8.0f * z),
                   theme::color(c.loaded ? Role::faint : Role::muted));
}

void caption_plate(const Band& b, const Caption& c) {
    const float z = b.zoom;
    const gui::FontId font = gui::FontId::proportional(8.0f * z);
    const gui::Vec2 at = b.rect.min + gui::Vec2{4.0f, 2.0f} * z;
    const gui::Vec2 size = b.painter.ctx().text_size(c.text, font);
    // The plate is a little larger than the text and cut to the band, so a long caption can't
    // paint it over the rest of the panel.
    const gui::Rect plate =
        gui::Rect{at - gui::Vec2{2.0f * z, 0.5f * z}, at + size + gui::Vec2{2.0f * z, 0.5f * z}}
            .intersect(b.rect);
    b.painter.rect_filled(plate, 2.0f, scaled(theme::color(Role::knob_well), 0.9f));
    b.painter.text(at, gui::Align2::left_top(), c.text, font,
                   theme::color(c.loaded ? Role::label : Role::muted));
}

} // namespace

void table_face(const PanelFace& p) {
    const float z = p.view.zoom;
    const gui::Rect rect = picture_rect(p.panel.rect, z);
    // A full-scale value is 14 high in a band of 34, which leaves 3 free above and below at zoom
    // 1.
    const Band b{p.painter,         rect, (rect.min.y + rect.max.y) / 2.0f, 14.0f * z,
                 std::max(z, 0.5f), z};
    const std::uint64_t variation = p.view.variation;

    p.painter.rect_filled(rect, 2.0f, theme::color(Role::knob_well));
    p.painter.line_segment({rect.min.x, b.middle}, {rect.max.x, b.middle},
                           {b.t / 2.0f, theme::color(Role::ring)});
    const Caption c =
        p.spec.kind == "kel/Wavetable" ? wave(p, b, variation) : sample(p, b, variation);
    // Below this zoom the caption's font would be under 8 * 0.55 = 4.4 high, so the picture stands
    // alone.
    if (z < 0.55f)
        return;
    if (p.spec.kind == "kel/Wavetable")
        caption_text(b, c);
    else
        caption_plate(b, c);
}

} // namespace kelplugin::editor::canvas
