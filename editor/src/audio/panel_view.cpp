/*
 * Draws the audio settings and writes the user's choices back. Each frame show() takes in the
 * device scan, reads the start report once, draws the rows and then applies any step to the
 * settings, saving them if something was stepped. The device lists and the `changed` flag live in
 * the panel between frames. bottom_row() reads that flag to tell the user that a restart is
 * needed, since the choices take effect only when the app starts.
 */
#include "kelplugin/editor/audio_panel.hpp"
#include "kelplugin/editor/settings_panel.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::audio {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::theme::Role;
using settings::MidiInput;

namespace {

// Row k starts at 62 * k. Its stepper takes the first 28 units and its status line is centred at
// 38.
constexpr float row_pitch = 62;
constexpr float stepper_left = 104;

// `at` was looked up in these very entries, so its index is valid only together with them.
template <class Value> struct RowModel {
    std::vector<Entry<Value>> entries;
    Stepped at;
};

RowModel<Name> output_row(const std::optional<Devices>& devices, const Name& saved) {
    auto entries = output_entries(devices, saved);
    // The lookup must come before the entries are moved into the result.
    const Stepped at = find_current(entries, saved, saved.value_or(""));
    return {std::move(entries), at};
}

RowModel<Name> input_row(const std::optional<std::vector<std::string>>& inputs, const Name& saved) {
    auto entries = input_entries(inputs, saved);
    const Stepped at = find_current(entries, saved, saved.value_or(""));
    return {std::move(entries), at};
}

RowModel<MidiInput> midi_row(const std::optional<Devices>& devices, const MidiInput& saved) {
    auto entries = midi_entries(devices);
    const Stepped at = find_current(entries, saved, saved.port);
    return {std::move(entries), at};
}

// The stepper of a row: the value of the entry it stepped to, if it stepped.
template <class Value>
std::optional<Value> stepper(gui::Ui& ui, gui::Rect rect, const RowModel<Value>& row,
                             std::string_view id) {
    const std::optional<int> by = settings_panel::selector(ui, rect, row.at.shown, id);
    // No click means no value. The empty list is caught here because step() would return 0 for it.
    if (!by || row.entries.empty())
        return std::nullopt;
    // For device names the value is itself optional: the outer one says that a step was made, and
    // an empty inner one is a choice such as the system default.
    return row.entries[step(row.entries.size(), row.at.current, *by)].value;
}

void label(const gui::Painter& p, gui::Vec2 at, std::string_view text, float size, Role role) {
    p.text(at, gui::Align2::left_center(), text, gui::FontId::proportional(size),
           theme::color(role));
}

// Without a width the text is drawn whole; otherwise it is fitted to that width first. An empty
// status draws nothing.
void status_line(gui::Ui& ui, gui::Vec2 at, const Status& status, std::optional<float> width) {
    if (status.text.empty())
        return;
    const gui::FontId font = gui::FontId::proportional(10);
    const std::string text = width ? widgets::fit(ui, status.text, font, *width) : status.text;
    ui.painter().text(at, gui::Align2::left_center(), text, font,
                      theme::color(status.tone == Tone::error ? Role::error : Role::faint));
}

} // namespace

// Works out words and statuses without drawing, from the same row functions the steppers use.
std::array<RowView, 3> AudioPanel::rows(const settings::StandaloneSettings& saved,
                                        const std::optional<standalone::Started>& report) const {
    return {RowView{output_row(devices, saved.output).at.shown, output_status(report)},
            RowView{input_row(inputs, saved.input).at.shown, input_status(report)},
            RowView{midi_row(devices, saved.midi).at.shown, midi_status(report)}};
}

void AudioPanel::show(gui::Ui& ui, settings::Settings& settings, float left, float right,
                      float top) {
    // Comes first, so that a finished scan already shows in this frame's rows.
    take_scan();
    // One reading of the report serves all three status lines.
    const std::optional<standalone::Started> report = standalone::started();
    settings::StandaloneSettings& saved = settings.standalone;
    // Built before the steppers run, so the status lines describe the start report and not a
    // choice made in this frame.
    const std::array<RowView, 3> views = rows(saved, report);

    const gui::Painter p = ui.painter();
    const auto row_top = [top](int k) { return top + row_pitch * static_cast<float>(k); };
    const auto stepper_rect = [&](int k) {
        return gui::Rect{{left + stepper_left, row_top(k)}, {right, row_top(k) + 28}};
    };
    constexpr std::array<const char*, 4> labels{"Output", "Input", "MIDI input", "Keyboard"};
    for (int k = 0; k < 4; ++k)
        label(p, {left, row_top(k) + 14}, labels[static_cast<std::size_t>(k)], 11, Role::muted);

    // The width of the stepper column, to which the output and input lines are fitted; the MIDI
    // line gets no limit.
    const float room = right - left - stepper_left;
    for (int k = 0; k < 3; ++k) {
        const auto& view = views[static_cast<std::size_t>(k)];
        status_line(ui, {left + stepper_left, row_top(k) + 38}, view.status,
                    k < 2 ? std::optional(room) : std::nullopt);
    }
    label(p, {left + stepper_left, row_top(3) + 14},
          "A W S E D F T G Y H U J K play from C, Z and X shift the octave (Caps Lock off).", 10,
          Role::label);

    bool write = false;
    // The row is built again from the saved value, so the index to step from matches the current
    // list.
    if (auto to = stepper(ui, stepper_rect(0), output_row(devices, saved.output), "output")) {
        saved.output = std::move(*to);
        write = true;
    }
    if (auto to = stepper(ui, stepper_rect(1), input_row(inputs, saved.input), "input");
        to && *to != saved.input) {
        saved.input = std::move(*to);
        write = true;
    }
    if (auto to = stepper(ui, stepper_rect(2), midi_row(devices, saved.midi), "midi")) {
        saved.midi = std::move(*to);
        write = true;
    }
    // One save covers all three rows. The flag is set whether or not the save succeeds, and
    // nothing here clears it.
    if (write) {
        changed = true;
        // A failed save keeps the choice for this run; the next save writes it.
        (void)settings.save();
    }
}

void AudioPanel::bottom_row(gui::Ui& ui, float left, gui::Rect close) {
    const float middle = close.center().y;
    label(ui.painter(), {left, middle},
          changed ? "Restart the app to use the new audio settings."
                  : "Audio settings apply when the app starts.",
          10, Role::muted);
    // The button is 88 wide and ends 8 left of the close button, with the same height: with that
    // one's left edge at 500 it spans 404 to 492.
    const gui::Rect button{{close.left() - 8 - 88, close.top()},
                           {close.left() - 8, close.bottom()}};
    const auto kind = changed ? widgets::ButtonKind::Accent : widgets::ButtonKind::Plain;
    // The button is drawn even when no restart function is set; a click then does nothing.
    if (widgets::button(ui, button, "Restart", kind, false, "settings-restart").clicked &&
        seams.restart)
        seams.restart();
}

} // namespace kelplugin::editor::audio
