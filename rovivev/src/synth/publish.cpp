/*
 * Copies what the editor shows from the running graphs into the shared Lights. Single values come
 * from the newest active voice or from fx, whereas view handles and stop reasons are gathered
 * across voices. The tables built elsewhere decide which module or knob goes to which place, and
 * each store is checked against the size of its list. Without an fx graph, its views, lights,
 * outputs and knobs keep what was last stored.
 */
#include "rovivev/synth.hpp"

#include <algorithm>

namespace rovivev {

void Synth::publish_lights() {
    // The newest note decides which voice the editor sees.
    std::size_t shown = 0;
    bool any = false;
    // With no voice active, voice 0 is shown.
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].active && (!any || voices[i].stamp >= voices[shown].stamp)) {
            shown = i;
            any = true;
        }
    graph::Graph* voice_graph = &voices[shown].graph;
    auto graph_for = [&](patch::Area area) -> graph::Graph* {
        if (area == patch::Area::fx)
            return fx ? &*fx : nullptr;
        return voice_graph;
    };
    Lights& out = *lights;
    const std::size_t in_play = voices_in_play();

    for (std::size_t k = 0; k < view_table.size() && k < out.view_handles.size(); ++k) {
        const ViewEntry& e = view_table[k];
        graph::Graph* g = graph_for(e.area);
        if (g == nullptr)
            continue;
        const std::uint64_t handle = g->modules[e.module]->view();
        out.view_handles.store(k, handle);
        if (e.area == patch::Area::fx) {
            if (k * out.voices < out.voice_views.size())
                out.voice_views.store(k * out.voices, handle);
            continue;
        }
        // Each view owns a row of out.voices places: with 8 voices, view 2 fills 16 to 23. Voices
        // out of play get 0, and an fx view uses only the first place of its row.
        for (std::size_t j = 0; j < out.voices && j < voices.size(); ++j)
            out.voice_views.store(k * out.voices + j,
                                  j < in_play ? voices[j].graph.modules[e.module]->view() : 0);
    }

    // A module of the voice area stopped when it stopped in any voice: each
    // voice's stays so until the engine is built again (a rebuild leaves the
    // stopped instances behind).
    for (std::size_t k = 0; k < stop_table.size() && k < out.stops.size(); ++k) {
        const ViewEntry& e = stop_table[k];
        const char* why = nullptr;
        if (e.area == patch::Area::fx) {
            if (fx)
                why = fx->modules[e.module]->stopped();
        } else {
            // The first voice with a reason supplies it; null is stored when none has stopped.
            for (std::size_t j = 0; j < voices.size() && why == nullptr; ++j)
                why = voices[j].graph.modules[e.module]->stopped();
        }
        out.stops.store(k, why);
    }

    for (const RangeEntry& e : light_table) {
        graph::Graph* g = graph_for(e.area);
        if (g == nullptr || e.count > light_scratch.size())
            continue;
        std::span<float> values(light_scratch.data(), e.count);
        // Cleared first, so a light the module does not write reads 0 and not the value of the
        // module before it.
        std::fill(values.begin(), values.end(), 0.0f);
        g->lights(e.module, values);
        for (std::size_t i = 0; i < e.count && e.start + i < out.lights.size(); ++i)
            out.lights.store(e.start + i, values[i]);
    }

    for (const RangeEntry& e : output_table) {
        graph::Graph* g = graph_for(e.area);
        if (g == nullptr)
            continue;
        std::span<const float> values = g->outputs_of(e.module);
        // The smallest of the three counts keeps one module's outputs out of the next one's range.
        const std::size_t count = std::min({values.size(), g->modules[e.module]->n_out(), e.count});
        for (std::size_t i = 0; i < count && e.start + i < out.outputs.size(); ++i)
            out.outputs.store(e.start + i, values[i]);
    }

    for (std::size_t k = 0; k < knob_table.size() && k < out.knobs.size(); ++k) {
        const KnobPlace& e = knob_table[k];
        graph::Graph* g = graph_for(e.area);
        if (g == nullptr)
            continue;
        // A knob without a position keeps the one stored before.
        if (auto position = g->knob_positions(e.module).position(e.knob))
            out.knobs.store(k, *position);
    }
}

} // namespace rovivev
