// The performance settings of a variation, and the category names.

#include "rovivev/pch2/pch2.hpp"

namespace rovivev::pch2 {

// A number beyond the table gives an empty name.
std::string_view category_name(std::uint8_t category) {
    return category < CATEGORIES.size() ? CATEGORIES[category] : std::string_view{};
}

// Starts from the defaults of PatchSettings and overwrites only what the file holds, so a missing
// variation, group or value keeps its default.
patch::PatchSettings Settings::patch_settings(std::uint64_t v) const {
    patch::PatchSettings s;
    if (v >= variations.size())
        return s;
    const auto& groups = variations[v];
    // Value `k` of group `g`, or none.
    auto at = [&](std::size_t g, std::size_t k) -> std::optional<std::uint8_t> {
        if (g >= groups.size() || k >= groups[g].size())
            return std::nullopt;
        return groups[g][k];
    };
    // Some values are converted on the way: a bend range of 1 becomes 2, with 255 left alone
    // because adding one would wrap to 0, and an octave shift is stored two too high, so 0 means
    // -2 and 2 means none.
    auto set = [&](std::size_t g, std::size_t k, auto&& apply) {
        if (auto value = at(g, k))
            apply(*value);
    };

    // The morph modes start at value 8 of group 0, after the eight dials.
    for (std::size_t k = 0; k < s.morph_modes.size(); ++k)
        set(0, 8 + k, [&](std::uint8_t x) { s.morph_modes[k] = x; });
    set(1, 0, [&](std::uint8_t x) { s.volume = x; });
    set(1, 1, [&](std::uint8_t x) { s.active = x != 0; });
    set(2, 0, [&](std::uint8_t x) { s.glide = x; });
    set(2, 1, [&](std::uint8_t x) { s.glide_time = x; });
    set(3, 0, [&](std::uint8_t x) { s.bend = x != 0; });
    set(3, 1,
        [&](std::uint8_t x) { s.bend_range = static_cast<std::uint8_t>(x == 255 ? x : x + 1); });
    set(4, 0, [&](std::uint8_t x) { s.vibrato = x; });
    set(4, 1, [&](std::uint8_t x) { s.vibrato_cents = x; });
    set(4, 2, [&](std::uint8_t x) { s.vibrato_rate = x; });
    for (std::size_t k = 0; k < s.arpeggiator.size(); ++k)
        set(5, k, [&](std::uint8_t x) { s.arpeggiator[k] = x; });
    set(6, 0, [&](std::uint8_t x) { s.octave_shift = static_cast<std::int8_t>(int{x} - 2); });
    set(6, 1, [&](std::uint8_t x) { s.sustain = x != 0; });
    return s;
}

} // namespace rovivev::pch2
