#pragma once

// A module's own screen: drawn by the editor's threads and fed pointer events,
// while the module keeps ticking on the audio thread. The module and the C
// frame share it.

#include "kelvane_module/drawing.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvane_module::panel {

// What happened: a button went down or up, the pointer moved, the wheel
// turned, a double click, the pointer left the screen.
enum class PointerTag : std::uint8_t { press, release, move, wheel, double_click, leave };

// x, y in panel units from the panel's top-left corner. For press and release
// p is the button (0 primary) and q the modifier word; for move and wheel p
// and q hold the bits of the two further amounts.
struct PointerEvent {
    PointerTag tag = PointerTag::leave;
    float x = 0;
    float y = 0;
    std::uint32_t p = 0;
    std::uint32_t q = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual void draw(Drawing& drawing) = 0;
    // True when the event was used.
    virtual bool pointer(const PointerEvent& event) = 0;
    // The value the screen shows for knob `index`, when it turns that knob itself.
    virtual std::optional<float> knob(std::size_t /*index*/) { return std::nullopt; }
};

} // namespace kelvane_module::panel
