#include "kelplugin/editor/icons.hpp"

#include <array>

namespace kelplugin::editor::icons {

namespace {

constexpr std::array<std::string_view, icon_count> names = {
    "On",
    "Sine",
    "Triangle",
    "Saw",
    "Square",
    "Pulse 25 %",
    "Pulse 10 %",
    "Random steps",
    "Random",
    "Random pulse",
    "Random pulse, smooth",
    "Dual saw",
    "Cos bell",
    "Tri bell",
    "Saw > Tri",
    "Tri > Square",
    "Pulse",
    "Symmetric pulse",
    "Sine 1",
    "Sine 2",
    "Sine 3",
    "Sine 4",
    "Log attack, exp decay",
    "Lin attack, exp decay",
    "Exp attack, exp decay",
    "Lin attack, lin decay",
    "Half wave, positive",
    "Half wave, negative",
    "Full wave, positive",
    "Full wave, negative",
    "Inv x³",
    "Inv x²",
    "x²",
    "x³",
    "Bipolar",
    "Positive",
    "Negative",
    "Once",
    "Loop",
    "Key",
    "Key",
    "Key",
    "Positive",
    "Positive, inverted",
    "Negative",
    "Negative, inverted",
    "Bipolar",
    "Bipolar, inverted",
};

} // namespace

std::string_view Face::name() const {
    if (!is_icon_)
        return label_;
    return kind_ < names.size() ? names[kind_] : std::string_view{};
}

} // namespace kelplugin::editor::icons
