#pragma once

// The panel records of each category, defined one file per category.

#include "kelplugin/editor/panels.hpp"

#include <span>

namespace kelplugin::editor::panels::records {

std::span<const Panel> env();
std::span<const Panel> filter();
std::span<const Panel> fx();
std::span<const Panel> io();
std::span<const Panel> level();
std::span<const Panel> lfo();
std::span<const Panel> logic();
std::span<const Panel> mixer();
std::span<const Panel> note();
std::span<const Panel> osc();
std::span<const Panel> random();
std::span<const Panel> seq();
std::span<const Panel> shaper();
std::span<const Panel> switches();

} // namespace kelplugin::editor::panels::records
