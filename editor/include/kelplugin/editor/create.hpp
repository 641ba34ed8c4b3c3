#pragma once

// Building the editor: the UI object and the size rules that the window host
// reads. Each call builds a new UI object; only the parameter set and its
// Shared record are shared between editors.

#include "kelplugin/editor/window.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/state.hpp"

#include <cstdint>
#include <memory>

namespace kelplugin::editor {

inline constexpr WindowSize default_size = default_window;
inline constexpr WindowSize min_size = smallest_window;

struct SizeRules {
    WindowSize size;
    WindowSize min = min_size;
    WindowSize max{0xffffffffu, 0xffffffffu}; // no maximum
    bool can_resize = true;
    bool can_maximize = true;
    // Width × 2^32 + height: the size to give the window when it opens.
    std::uint64_t pending_size = 0;
};

struct Created {
    std::shared_ptr<Window> ui;
    SizeRules rules;
};

Created create(std::shared_ptr<KelParams> params);

} // namespace kelplugin::editor
