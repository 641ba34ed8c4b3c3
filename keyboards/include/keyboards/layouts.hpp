#pragma once

// The built-in keyboard layouts, in the order they are offered.

#include <array>
#include <string_view>

namespace keyboards {

struct Layout {
    std::string_view name;
    std::string_view json; // a keyboard definition text
};

// "Piano", "Isomorphic", "Drumpad".
extern const std::array<Layout, 3> LAYOUTS;

} // namespace keyboards
