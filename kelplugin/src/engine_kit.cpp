/*
 * Hands out the kit last installed, or synth_kit() when none is; the pointer is atomic but not
 * owned.
 */
#include "kelplugin/engine.hpp"

#include <atomic>

namespace kelplugin {

const EngineKit& synth_kit();

namespace {
std::atomic<const EngineKit*> installed{nullptr};
}

const EngineKit& engine_kit() {
    const EngineKit* k = installed.load();
    return k != nullptr ? *k : synth_kit();
}

void set_engine_kit(const EngineKit* kit) {
    installed.store(kit);
}

} // namespace kelplugin
