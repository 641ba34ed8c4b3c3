#pragma once

// Which cables end together, and what of a cable amount the playing engine can
// take without a rebuild.

#include "kelplugin/messages.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelplugin::editor::patch {

// The indices of the cables that end at this knob or input of the module.
std::vector<std::uint64_t> cables_into(std::span<const rovivev::patch::CableSpec> cables,
                                       std::uint32_t module, rovivev::patch::Destination to);

// Where a cable ends, as a destination.
rovivev::patch::Destination destination(const rovivev::patch::CableSpec& cable);

// All cables ending where cable `index` ends, itself included; empty for an
// index beyond the list.
std::vector<std::uint64_t> sharing(std::span<const rovivev::patch::CableSpec> cables,
                                   std::uint64_t index);

// A cable amount limited to -4..4 as the patch stores it (not-a-number is 0).
float clamp_amount(float amount);

// The record that sets the cable's amount in the playing engine, or none when
// the engine cannot take it live (a missing cable or end module, a source at an
// input jack, a composite source, or a jack of a composite destination).
std::optional<AmountEdit> live_amount(const rovivev::patch::Patch& patch, std::uint64_t index,
                                      float amount);

// The amount of a cable already ending at the destination: the last one that is
// not `moving` when `with_others` is set, else the last one.
std::optional<float> attenuator(std::span<const rovivev::patch::CableSpec> cables,
                                std::uint32_t module, rovivev::patch::Destination to,
                                bool with_others, std::uint64_t moving);

} // namespace kelplugin::editor::patch
