#include "built_in/registry.hpp"

#include "EQ/eq.hpp"
#include "SpectrumAnalyser/spectrum.hpp"
#include "built_in/doppler.hpp"
#include "built_in/drive.hpp"
#include "built_in/freqshift.hpp"
#include "built_in/function.hpp"
#include "built_in/pingpong.hpp"
#include "built_in/pitchdelay.hpp"
#include "built_in/reversedelay.hpp"
#include "built_in/reversereverb.hpp"
#include "built_in/rotary.hpp"
#include "built_in/tape.hpp"
#include "built_in/throughzero.hpp"

#include "Chaos/chaos.hpp"
#include "Multiband/multiband.hpp"

#include "native_host/native.hpp"

namespace built_in {

namespace {

// The order is fixed: kinds registered later replace nothing of earlier ones,
// but listings follow it. The modules with screens (Spectrum first, EQ,
// Multiband and Chaos after FreqShift) take their places here when they come.
constexpr Filler order[] = {
    &spectrum::kelvane_built_in,
    &throughzero::kelvane_built_in,
    &pitchdelay::kelvane_built_in,
    &reversedelay::kelvane_built_in,
    &reversereverb::kelvane_built_in,
    &doppler::kelvane_built_in,
    &tape::kelvane_built_in,
    &rotary::kelvane_built_in,
    &drive::kelvane_built_in,
    &freqshift::kelvane_built_in,
    &eq::kelvane_built_in,
    &multiband::kelvane_built_in,
    &chaos::kelvane_built_in,
    &function::kelvane_built_in,
    &pingpong::kelvane_built_in,
};

} // namespace

std::span<const Filler> fillers() {
    return order;
}

std::vector<std::optional<std::string>> register_fillers(std::span<const Filler> list) {
    std::vector<std::optional<std::string>> outcomes;
    outcomes.reserve(list.size());
    for (Filler fill : list) {
        kelvane_built_in_table table{};
        auto added = native_host::add_built_in(fill(table));
        outcomes.push_back(added ? std::nullopt : std::optional<std::string>(added.error()));
    }
    return outcomes;
}

const std::vector<std::optional<std::string>>& register_all() {
    static const std::vector<std::optional<std::string>> DONE = register_fillers(fillers());
    return DONE;
}

} // namespace built_in
