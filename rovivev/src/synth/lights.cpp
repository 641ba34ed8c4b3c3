/*
 * Stores what the modules show (lights, outputs, knob positions, view handles, stop reasons) in
 * flat arrays and reads it back by module id. The layout made by Synth::build fixes the array
 * sizes and the maps from ids to positions. A getter looks up the id, checks the bounds and loads
 * the element. NaN for a knob, 0 for a view handle and null for a stop reason mean that there is
 * nothing to report.
 */
#include "rovivev/lights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovivev {

// Members are initialized in the order the class declares them, so stops has to be declared before
// stoppable, whose size it reads before the move empties it.
Lights::Lights(Layout layout)
    : lights(layout.lights, 0.0f), outputs(layout.outputs, 0.0f), view_handles(layout.views, 0),
      voice_views(layout.views * layout.voices, 0),
      knobs(layout.knobs, std::numeric_limits<float>::quiet_NaN()),
      stops(layout.stoppable.size(), nullptr), voices(layout.voices),
      light_at(std::move(layout.light_at)), output_at(std::move(layout.output_at)),
      view_at(std::move(layout.view_at)), knob_at(std::move(layout.knob_at)),
      stoppable(std::move(layout.stoppable)) {}

std::optional<float> Lights::find(std::uint32_t module, std::size_t index) const {
    auto it = light_at.find(module);
    // With start 5 and count 3, index 2 reads element 7. Index 3 is refused even if element 8
    // exists, as that lies outside the module's range.
    if (it == light_at.end() || index >= it->second.count)
        return std::nullopt;
    std::size_t i = it->second.start + index;
    if (i >= lights.size())
        return std::nullopt;
    return lights.load(i);
}

// A missing light reads as 0 here; find tells the two apart.
float Lights::get(std::uint32_t module, std::size_t index) const {
    return find(module, index).value_or(0.0f);
}

std::optional<float> Lights::output(std::uint32_t module, std::size_t index) const {
    auto it = output_at.find(module);
    if (it == output_at.end() || index >= it->second.count)
        return std::nullopt;
    std::size_t i = it->second.start + index;
    if (i >= outputs.size())
        return std::nullopt;
    return outputs.load(i);
}

std::optional<float> Lights::knob(std::uint32_t module, std::uint64_t knob) const {
    auto it = knob_at.find(ParamKey{module, knob});
    if (it == knob_at.end() || it->second >= knobs.size())
        return std::nullopt;
    float v = knobs.load(it->second);
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

std::optional<std::uint64_t> Lights::view(std::uint32_t module) const {
    auto it = view_at.find(module);
    if (it == view_at.end() || it->second >= view_handles.size())
        return std::nullopt;
    std::uint64_t h = view_handles.load(it->second);
    if (h == 0)
        return std::nullopt;
    return h;
}

// The module's single handle comes first, then those of the voices, without zeros or duplicates.
std::vector<std::uint64_t> Lights::views(std::uint32_t module) const {
    std::vector<std::uint64_t> handles;
    auto it = view_at.find(module);
    if (it == view_at.end())
        return handles;
    auto keep = [&](std::uint64_t h) {
        if (h != 0 && std::find(handles.begin(), handles.end(), h) == handles.end())
            handles.push_back(h);
    };
    if (it->second < view_handles.size())
        keep(view_handles.load(it->second));
    for (std::size_t j = 0; j < voices; ++j) {
        // Each view has a row of one entry per voice: with 4 voices, view 1 of voice 2 is element
        // 6.
        std::size_t i = it->second * voices + j;
        if (i < voice_views.size())
            keep(voice_views.load(i));
    }
    return handles;
}

std::vector<std::string> Lights::stop_notes() const {
    std::vector<std::string> notes;
    // stops and stoppable run in parallel, so index i names the module whose reason is loaded.
    for (std::size_t i = 0; i < stoppable.size() && i < stops.size(); ++i)
        if (const char* why = stops.load(i))
            notes.push_back(stoppable[i].name + ": stopped while playing: " + why);
    return notes;
}

} // namespace rovivev
