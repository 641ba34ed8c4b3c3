/*
 * Builds the label for the far end of a cable as seen from one module: the other module's title,
 * then the knob or port the cable meets there, with "?" when that module or knob can't be looked
 * up.
 */
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/editor/patch/titles.hpp"

namespace kelplugin::editor::patch {

std::string cable_name(const rovivev::patch::Patch& patch, const rovivev::patch::CableSpec& cable,
                       std::uint32_t module) {
    // A cable from a module to itself counts as seen from its source, so it is named by its
    // destination.
    const bool from_source = cable.from == module;
    const std::uint32_t far_id = from_source ? cable.to : cable.from;
    const std::uint64_t port = from_source ? cable.to_port : cable.from_port;
    const rovivev::patch::ModuleInst* far = patch.find(far_id);
    if (far == nullptr)
        return "?";
    const std::string title = far->name.empty() ? std::string(short_name(far->kind)) : far->name;
    const rovivev::spec::Spec* spec = patch.spec_of(*far);
    std::string label;
    if (from_source && cable.to_param) {
        if (spec != nullptr && *cable.to_param < spec->params.size())
            label = std::string(spec->params[*cable.to_param].name) + " knob";
        else
            label = "?";
    } else if (spec != nullptr) {
        // The far end is also an input when the cable itself starts at an input.
        const auto ports = from_source || cable.from_input ? spec->inputs : spec->outputs;
        if (port < ports.size())
            label = ports[port].name;
    }
    return title + " " + label;
}

} // namespace kelplugin::editor::patch
