#pragma once

// The kinds whose panels carry more than knobs and buttons: the faces the
// painting pass draws on them, and the editors the controls pass puts over
// them. Each has its own file.

#include "frame.hpp"

#include "kelplugin/editor/canvas/paint.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>

namespace kelplugin::editor::canvas {

// One panel as the painting pass hands it on; the painter is clipped to the
// panel and the area.
struct PanelFace {
    gui::Ui& ui;
    const gui::Painter& painter;
    const AreaView& view;
    const PlacedPanel& panel;
    const rovivev::spec::Spec& spec;
};

// "kel/Scope" and "kel/Seq": the trace and the step bars.
void scope_sequencer_face(const PanelFace& p);
// "kel/Wavetable", "kel/Sampler" and "kel/Grains": the table or sample shown.
void table_face(const PanelFace& p);

// One panel as the controls pass hands it on; `ui` is clipped to the panel
// and the canvas, and every control ORs its hovered state into
// `control_hover`.
struct PanelControls {
    Frame& f;
    gui::Ui& ui;
    const PlacedPanel& panel;
    const rovivev::spec::Spec& spec;
    bool& control_hover;
};

// "kel/Seq": drawing the steps with the pointer.
void sequencer_editor(PanelControls& c);
// "kel/Expr": the formula's text field.
void formula_field(PanelControls& c);
// "kel/Wavetable", "kel/Sampler" and "kel/Grains": the pictures that open
// their choosers.
void table_pictures(PanelControls& c);

} // namespace kelplugin::editor::canvas
