#pragma once

// The audio device panel of the standalone program's settings card: the
// entries its three steppers walk through, the step itself, and the status
// lines that tell what was opened at start-up.

#include "kelplugin/settings.hpp"
#include "kelplugin/standalone/report.hpp"

#include <cstdint>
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

} // namespace kelplugin::editor::audio
