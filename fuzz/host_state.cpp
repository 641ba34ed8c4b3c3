// The whole path of a blob that a host hands to the plug-in's setState: the
// framework's trailer cut off and checked (the wrapper's own code), the
// envelope or the earlier layout, the saved-state record, then the worker's
// step that applies the record, parses the kept patch (JSON or .pch2) and
// builds its engine. Any bytes: nothing crashes, and a refused blob changes
// nothing, neither the parameters nor the state waiting for the worker.
#include "kelplugin/host_state.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/shared.hpp"
#include "kelplugin/worker.hpp"
#include "state_trailer.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelplugin;
    auto parts = vst3::split_state({data, size});
    if (!parts)
        return 0;

    KelParams params;
    Shared& shared = *params.shared();
    // As after the host's first reset: the worker builds engines at this rate.
    shared.host_rate.store(48000.0f);
    shared.host_block.store(64);
    shared.engine_rate.store(48000.0f);
    shared.engine_block.store(64);
    shared.want_96k.store(false);
    Kelvane plugin(params.shared());

    if (!apply_host_state(params, plugin, parts->plugin)) {
        const KelParams untouched;
        for (std::size_t i = 0; i < param_count; ++i)
            if (params.plain(i) != untouched.plain(i))
                std::abort();
        if (shared.loaded.value)
            std::abort();
        return 0;
    }
    // The record was read before it was accepted: the worker must apply it.
    if (shared.loaded.value && !apply_pending_state(shared))
        std::abort();
    return 0;
}
