#pragma once

// The audio device panel of the standalone program's settings card: the
// entries its three steppers walk through, the step itself, and the status
// lines that tell what was opened at start-up.

#include "kelplugin/settings.hpp"
#include "kelplugin/standalone/layers.hpp"
#include "kelplugin/standalone/report.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/pending_task.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::audio {

// One device scan's result.
struct Devices {
    std::vector<std::string> outputs;
    std::vector<std::string> midi_ports;
    std::optional<std::string> default_output;
    bool operator==(const Devices&) const = default;
};

// A stepper entry: what the row writes into the settings and what it shows.
template <class Value> struct Entry {
    Value value;
    std::string text;
};

using Name = std::optional<std::string>;

std::vector<Entry<Name>> output_entries(const std::optional<Devices>& devices, const Name& saved);
std::vector<Entry<Name>> input_entries(const std::optional<std::vector<std::string>>& inputs,
                                       const Name& saved);
std::vector<Entry<settings::MidiInput>> midi_entries(const std::optional<Devices>& devices);

// What the stepper shows and the entry a step selects.
struct Stepped {
    std::string shown;
    std::optional<std::size_t> current;
};
template <class Value>
Stepped find_current(const std::vector<Entry<Value>>& entries, const Value& saved,
                     const std::string& saved_name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == saved)
            return {entries[i].text, i};
    return {saved_name + " (not there)", std::nullopt};
}
// The index a step of -1 or +1 selects, wrapping at both ends; the first entry
// without a current one.
std::size_t step(std::size_t count, std::optional<std::size_t> current, int by);

enum class Tone : std::uint8_t { faint, error };
struct Status {
    std::string text; // empty: no line
    Tone tone = Tone::faint;
    bool operator==(const Status&) const = default;
};

Status output_status(const std::optional<standalone::Started>& report);
Status input_status(const std::optional<standalone::Started>& report);
Status midi_status(const std::optional<standalone::Started>& report);

// 48 for 48000 Hz, 44.1 for 44100 Hz.
std::string khz(std::uint32_t rate);

// What one scan found: the devices and the input names.
struct Scanned {
    Devices devices;
    std::vector<std::string> inputs;
};

// The scan job: lists the outputs, the MIDI ports and the inputs through the
// layers' own listing (never through a running device). Runs on a thread of
// its own.
Scanned scan(standalone::AudioLayer& audio, standalone::MidiLayer& midi);

// The program's side of the panel: where its scans list devices, and what
// Restart does. Empty in the plug-in, which never scans.
struct Seams {
    std::shared_ptr<standalone::AudioLayer> audio;
    std::shared_ptr<standalone::MidiLayer> midi;
    std::function<void()> restart;
};

// What a row shows: the stepper's text and the status line under it.
struct RowView {
    std::string shown;
    Status status;
    bool operator==(const RowView&) const = default;
};

class AudioPanel {
public:
    // The scan in flight, or its result not yet taken.
    kelvane_ui::background::PendingTask<Scanned> scan;
    // The last finished scan's lists; absent until one has finished.
    std::optional<Devices> devices;
    std::optional<std::vector<std::string>> inputs;
    // A choice was changed during this run; never cleared.
    bool changed = false;
    Seams seams;

    // Starts a scan unless one is held (running, or finished and not taken).
    void start_scan();
    // Once per frame while the settings card is open in the program: takes a
    // finished scan, draws the four rows from (left, top) to `right` and
    // writes and saves a stepped choice.
    void show(kelvane_ui::gui::Ui& ui, settings::Settings& settings, float left, float right,
              float top);
    // The card's bottom row beside its Close button: the note on when the
    // choices apply, and Restart.
    void bottom_row(kelvane_ui::gui::Ui& ui, float left, kelvane_ui::gui::Rect close);

    // The output, input and MIDI rows as they show for these choices and this
    // report.
    std::array<RowView, 3> rows(const settings::StandaloneSettings& saved,
                                const std::optional<standalone::Started>& report) const;

private:
    void take_scan();
};

// The panel's height from the top of its first row.
inline constexpr float panel_height = 222;

} // namespace kelplugin::editor::audio
