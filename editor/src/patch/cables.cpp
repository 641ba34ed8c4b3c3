/*
 * Answers questions about the cables of a patch, naming each by its index in the cable list. A
 * cable ends at a knob or an input, and destination reduces both to one form that the searches
 * compare. From that come the cables sharing a target, the amount message for the engine and the
 * amount in force at a target.
 */
#include "kelplugin/editor/patch/cables.hpp"

#include "rovivev/composite/composite.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

using rovivev::patch::CableSpec;
using rovivev::patch::Destination;

Destination destination(const CableSpec& cable) {
    return cable.to_param ? Destination::to_knob(*cable.to_param)
                          : Destination::to_input(cable.to_port);
}

std::vector<std::uint64_t> cables_into(std::span<const CableSpec> cables, std::uint32_t module,
                                       Destination to) {
    // Indices come out in ascending order and hold only until the cable list changes.
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < cables.size(); ++i) {
        Destination d = destination(cables[i]);
        if (cables[i].to == module && d.knob == to.knob && d.index == to.index)
            out.push_back(i);
    }
    return out;
}

std::vector<std::uint64_t> sharing(std::span<const CableSpec> cables, std::uint64_t index) {
    if (index >= cables.size())
        return {};
    // The result includes the given cable itself.
    return cables_into(cables, cables[index].to, destination(cables[index]));
}

float clamp_amount(float amount) {
    // NaN is the only value unequal to itself, and std::clamp would let it through.
    if (amount != amount)
        return 0.0f;
    return std::clamp(amount, -4.0f, 4.0f);
}

std::optional<AmountEdit> live_amount(const rovivev::patch::Patch& patch, std::uint64_t index,
                                      float amount) {
    if (index >= patch.cables.size())
        return std::nullopt;
    const CableSpec& c = patch.cables[index];
    const rovivev::patch::ModuleInst* from = patch.find(c.from);
    const rovivev::patch::ModuleInst* to = patch.find(c.to);
    if (from == nullptr || to == nullptr || c.from_input || rovivev::composite::is_composite(*from))
        return std::nullopt;
    Destination d = destination(c);
    // A knob on a composite target still passes; only its inputs are refused.
    if (!d.knob && rovivev::composite::is_composite(*to))
        return std::nullopt;
    AmountEdit e;
    e.kind = d.knob ? AmountEdit::knob : AmountEdit::input;
    e.to_port = d.index;
    e.from_port = c.from_port;
    e.from = c.from;
    e.to = c.to;
    e.amount = clamp_amount(amount);
    return e;
}

std::optional<float> attenuator(std::span<const CableSpec> cables, std::uint32_t module,
                                Destination to, bool with_others, std::uint64_t moving) {
    std::vector<std::uint64_t> into = cables_into(cables, module, to);
    // The last matching cable decides. With cables 2 and 5 going in and 5 moving, the result is
    // 2's amount if with_others is set, otherwise 5's.
    for (auto it = into.rbegin(); it != into.rend(); ++it)
        if (!with_others || *it != moving)
            return cables[*it].amount;
    return std::nullopt;
}

} // namespace kelplugin::editor::patch
