#pragma once

// The readers of the section types a patch file holds. Each takes the
// section's payload and adds what it reads to the record; a problem throws a
// Refusal.

#include "rovivev/pch2/pch2.hpp"

#include "pch2/bits.hpp"

#include <array>
#include <cstdint>

namespace rovivev::pch2::detail {

// The record being filled, with the first module read for each location and
// index.
class Reading {
public:
    Pch2 file;

    void add_module(Pch2Module m);
    // The first module read with this location and index, or null.
    Pch2Module* module(std::uint8_t location, std::uint8_t index);

private:
    static constexpr std::int32_t none = -1;
    std::array<std::int32_t, 4 * 256> first_ = filled();
    static constexpr std::array<std::int32_t, 4 * 256> filled() {
        std::array<std::int32_t, 4 * 256> a{};
        a.fill(none);
        return a;
    }
};

void read_description(Bits& in, Reading& r);                        // 0x21
void read_modules(Bits& in, Reading& r);                            // 0x4A
void read_cables(Bits& in, Reading& r);                             // 0x52
void read_values(Bits& in, Reading& r);                             // 0x4D
void read_names(Bits& in, Reading& r);                              // 0x5A
void read_labels(Bits& in, Reading& r);                             // 0x5B
void read_controllers(Bits& in, Reading& r);                        // 0x60
void read_knobs(Bits& in, Reading& r);                              // 0x62
void read_morphs(Bits& in, Reading& r);                             // 0x65
void read_notes(std::span<const std::uint8_t> payload, Reading& r); // 0x6F

} // namespace rovivev::pch2::detail
