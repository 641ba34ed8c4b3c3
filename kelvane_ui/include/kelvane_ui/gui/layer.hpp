#pragma once

// The four layers of a frame, back to front. What a later layer draws lies on
// top, and a later layer wins the pointer over an earlier one wherever it placed
// an interactive rectangle or blocked an area (Ui::block). Which layer takes
// the pointer is decided by the rectangles of the frame before, so a rectangle
// takes the pointer from its second frame on. Within one layer the rectangle
// placed first wins.

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvane_ui::gui {

enum class Layer : std::uint8_t { background, middle, foreground, tooltip };
inline constexpr std::size_t layer_count = 4;
inline constexpr std::array<Layer, layer_count> all_layers{Layer::background, Layer::middle,
                                                           Layer::foreground, Layer::tooltip};
constexpr std::size_t index_of(Layer l) {
    return static_cast<std::size_t>(l);
}

} // namespace kelvane_ui::gui
