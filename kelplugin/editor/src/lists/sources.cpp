/*
 * Keeps the process-wide callbacks that report modules, and caches the compiled list with the set
 * of its kinds. One mutex guards both; callers share the cached list as an immutable object, which
 * outlives its replacement while they hold it.
 */
#include "kelplugin/editor/patch/sources.hpp"

#include "rovivev/manifest.hpp"

#include <mutex>

namespace kelplugin::editor::patch {

namespace {

struct Slot {
    std::mutex lock;
    ModuleSources sources;
    std::shared_ptr<const Compiled> kept;
    std::uint64_t generation = 0;
};

Slot& slot() {
    static Slot s;
    return s;
}

} // namespace

void set_module_sources(ModuleSources sources) {
    Slot& s = slot();
    std::lock_guard lock(s.lock);
    s.sources = std::move(sources);
    // The generation may not change with the sources, so the old list must be dropped here.
    s.kept.reset();
}

std::shared_ptr<const Compiled> compiled() {
    Slot& s = slot();
    std::lock_guard lock(s.lock);
    // Read before the list is made: a change during the making leaves an older number, and the
    // next call builds again.
    const std::uint64_t now = rovivev::external::generation();
    if (s.kept && s.generation == now)
        return s.kept;
    auto made = std::make_shared<Compiled>();
    // Runs under the lock, so this callback must not call back into these functions.
    if (s.sources.compiled)
        made->modules = s.sources.compiled();
    // Must come before the loop below, which dereferences each spec.
    std::erase_if(made->modules, [](const CompiledModule& m) { return m.spec == nullptr; });
    for (const CompiledModule& m : made->modules)
        made->kinds.emplace(m.spec->kind);
    s.kept = std::move(made);
    s.generation = now;
    return s.kept;
}

std::vector<FaustNote> faust_notes() {
    std::function<std::vector<FaustNote>()> read;
    {
        std::lock_guard lock(slot().lock);
        // Copied out so that the callback runs without the lock.
        read = slot().sources.faust_notes;
    }
    return read ? read() : std::vector<FaustNote>{};
}

std::vector<NativeNote> native_notes() {
    std::function<std::vector<NativeNote>()> read;
    {
        std::lock_guard lock(slot().lock);
        read = slot().sources.native_notes;
    }
    return read ? read() : std::vector<NativeNote>{};
}

} // namespace kelplugin::editor::patch
