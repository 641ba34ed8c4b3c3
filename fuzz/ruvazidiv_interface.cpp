// Feeds arbitrary text to the module interface reader and, for what reads, to
// the interface checks: both must answer for every input, and a sound
// interface has a kind of the form native/<maker>/<name> within the limits.

#include "ruvazidiv/interface.hpp"
#include "ruvazidiv/names.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto f = ruvazidiv::Interface::from_json(text);
    if (!f)
        return 0;
    (void)f->name();
    auto maker = f->maker();
    if (maker && !f->module.starts_with("native/"))
        __builtin_trap();
    if (f->problem())
        return 0;
    if (!maker || maker->empty() || f->name().empty() || f->inputs.size() > 64 ||
        f->outputs.size() > 64 || f->params.size() > 256)
        __builtin_trap();
    for (const ruvazidiv::Param& p : f->params)
        if (!(p.min <= p.default_value && p.default_value <= p.max))
            __builtin_trap();
    return 0;
}
