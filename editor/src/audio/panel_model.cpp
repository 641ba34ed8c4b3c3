/*
 * Turns device lists and the start report into the choices and sentences of the audio settings,
 * without drawing or keeping state. The entry functions pair each value that can be saved with the
 * text shown for it, and step() picks the next index in such a list. The status functions describe
 * what the app started with, which can differ from what is now saved.
 */
#include "kelplugin/editor/audio_panel.hpp"

#include <charconv>
#include <cmath>

namespace kelplugin::editor::audio {

namespace {

constexpr const char* looking = "Looking for devices\u2026";

} // namespace

std::vector<Entry<Name>> output_entries(const std::optional<Devices>& devices, const Name& saved) {
    // Before the scan is in, the one entry carries the saved value, so stepping through the list
    // can't change it.
    if (!devices)
        return {{saved, looking}};
    // An empty value means the system default, whose name is shown only for information.
    std::vector<Entry<Name>> out{
        {std::nullopt, "System default: " + devices->default_output.value_or("none")}};
    for (const std::string& n : devices->outputs)
        out.push_back({n, n});
    return out;
}

std::vector<Entry<Name>> input_entries(const std::optional<std::vector<std::string>>& inputs,
                                       const Name& saved) {
    // No list means the scan isn't done; an empty list means no inputs were found and leaves just
    // "None".
    if (!inputs)
        return {{saved, looking}};
    std::vector<Entry<Name>> out{{std::nullopt, "None"}};
    for (const std::string& n : *inputs)
        out.push_back({n, n});
    return out;
}

std::vector<Entry<settings::MidiInput>> midi_entries(const std::optional<Devices>& devices) {
    using Kind = settings::MidiInput::Kind;
    // Guards front(), which must not be called on an empty list.
    const bool any = devices && !devices->midi_ports.empty();
    // These two choices are offered even before the scan. Only Kind::port carries a name.
    std::vector<Entry<settings::MidiInput>> out{
        {{Kind::first, ""},
         "First there is: " + (any ? devices->midi_ports.front() : "none there")},
        {{Kind::none, ""}, "None"}};
    if (devices)
        for (const std::string& p : devices->midi_ports)
            out.push_back({{Kind::port, p}, p});
    return out;
}

std::size_t step(std::size_t count, std::optional<std::size_t> current, int by) {
    // Without a current entry either direction leads to the first. For an empty list the 0 is no
    // valid index, so the caller must check for that.
    if (!current || count == 0)
        return 0;
    // Adding count - 1 steps back without going below zero in an unsigned type: with 3 entries, 0
    // goes back to 2, and 2 goes forward to 0.
    return by < 0 ? (*current + count - 1) % count : (*current + 1) % count;
}

std::string khz(std::uint32_t rate) {
    if (rate % 1000 == 0)
        return std::to_string(rate / 1000);
    char buf[32];
    // 48000 has already returned "48"; 44100 becomes "44.1". to_chars() writes no terminating
    // zero, so the string ends at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(rate) / 1000.0);
    return std::string(buf, r.ptr);
}

Status output_status(const std::optional<standalone::Started>& report) {
    if (!report)
        return {"Started with command-line options.", Tone::faint};
    // A problem is reported first, even if an output is set as well.
    if (report->problem)
        return {"No sound: " + *report->problem, Tone::error};
    if (!report->output)
        return {"No sound.", Tone::faint};
    const standalone::OutputInUse& o = *report->output;
    std::string text = "Playing on " + o.name + ", " + khz(o.rate) + " kHz";
    if (o.longest > 0) {
        // 512 samples at 48000 Hz last 10.67 ms and show as 11 ms. A rate of zero gives 0 ms
        // instead of a division by zero.
        const double ms = o.rate > 0 ? static_cast<double>(o.longest) * 1000.0 / o.rate : 0.0;
        text += ", " + std::to_string(o.longest) + " samples (" +
                std::to_string(static_cast<long long>(std::nearbyint(ms))) + " ms)";
    }
    return {text, Tone::faint};
}

Status input_status(const std::optional<standalone::Started>& report) {
    if (!report)
        return {};
    // With no output either, the line stays empty, as the output's status already tells the user.
    if (!report->input)
        return report->output ? Status{"No audio input.", Tone::faint} : Status{};
    const std::string& name = report->input->name;
    switch (report->input->state) {
    case standalone::Input::Missing:
        return {"No audio input: " + name + " isn't there.", Tone::error};
    case standalone::Input::Opening:
        return {"Opening " + name + "\u2026", Tone::faint};
    case standalone::Input::Open:
        return {"Hearing " + name, Tone::faint};
    case standalone::Input::Failed:
        return {"Couldn't open " + name + ".", Tone::error};
    }
    return {};
}

Status midi_status(const std::optional<standalone::Started>& report) {
    if (!report)
        return {};
    if (report->midi)
        return {"Listening to " + *report->midi, Tone::faint};
    // Silent without an output, like the input line.
    return report->output ? Status{"No MIDI input.", Tone::faint} : Status{};
}

} // namespace kelplugin::editor::audio
