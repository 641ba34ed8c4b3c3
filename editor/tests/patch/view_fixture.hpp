#pragma once

// A small patch over fixture specs for the patch view's tests:
//   1 VCO1 (voice, column 0 row 0)      2 SVF1 (voice, column 0 row 4)
//   3 LFO1 (voice, column 1 row 0)      4 OscB1, legacy (voice, column 2 row 0)
//   257 Mixer1 (FX, column 0 row 0)
// Cables: 0 VCO1 Out -> SVF1 In (1.0); 1 LFO1 Out -> VCO1 knob 0 (0.5);
// 2 LFO1 Out -> SVF1 knob 0 (0.25); 3 LFO1 Out -> SVF1 knob 0 (-0.5);
// 4 LFO1 Out -> VCO1 Sync (1.0).

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/shared.hpp"
#include "patch/fixtures.hpp"

#include <memory>

namespace view_test {

using rovivev::patch::Area;
using rovivev::patch::CableSpec;
using rovivev::patch::Patch;

struct Fixture {
    fixtures::Standard standard;

    const rovivev::spec::Spec& spec(std::string_view kind) { return *standard.specs.find(kind); }

    Patch patch() {
        Patch p;
        p.add_module(spec("kel/VCO"), Area::voice, 0, 0, "VCO");
        p.add_module(spec("kel/SVF"), Area::voice, 0, 4, "SVF");
        p.add_module(spec("kel/LFO"), Area::voice, 17, 0, "LFO");
        p.add_module(spec("OscB"), Area::voice, 34, 0, "OscB");
        p.add_module(spec("kel/Mixer"), Area::fx, 0, 0, "Mixer");
        CableSpec audio;
        audio.from = 1;
        audio.to = 2;
        p.cables.push_back(audio);
        p.cables.push_back(CableSpec::to_knob(3, 0, 1, 0, 0.5f));
        p.cables.push_back(CableSpec::to_knob(3, 0, 2, 0, 0.25f));
        p.cables.push_back(CableSpec::to_knob(3, 0, 2, 0, -0.5f));
        CableSpec sync;
        sync.from = 3;
        sync.to = 1;
        sync.to_port = 2;
        p.cables.push_back(sync);
        return p;
    }

    // A view holding the fixture patch, adopted under published id 7.
    kelplugin::editor::patch::PatchView view() {
        kelplugin::editor::patch::PatchView v;
        v.patch = patch();
        v.published_seen = 7;
        return v;
    }
};

// The patch the plug-in side holds as published, or none.
inline std::shared_ptr<const Patch> published(kelplugin::Shared& shared) {
    std::lock_guard guard(shared.published.lock);
    return shared.published.value.patch;
}

} // namespace view_test
