/*
 * Holds the callbacks that supply compiled modules and notes, and caches the compiled list.
 * compiled() returns the kept record while the external generation is unchanged and rebuilds it
 * otherwise. Callers share ownership of a const record, so one they already hold stays valid after
 * a rebuild.
 */
#include "kelplugin/editor/patch/sources.hpp"

#include "rovivev/manifest.hpp"

#include <algorithm>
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
    // The generation may not have moved, and without this compiled() would go on returning the old
    // sources' list.
    s.kept.reset();
}

std::shared_ptr<const Compiled> compiled() {
    // Read before the lock and the lists: a change landing during a rebuild
    // leaves the record labelled older, so the next call builds again.
    const std::uint64_t now = rovivev::external::generation();
    Slot& s = slot();
    std::lock_guard lock(s.lock);
    if (s.kept && s.generation == now)
        return s.kept;
    // Both callbacks run with the lock held, so they must not call back into this file's
    // functions: one thread can't take a std::mutex twice.
    std::vector<std::string> built_in;
    if (s.sources.built_ins)
        built_in = s.sources.built_ins();
    auto made = std::make_shared<Compiled>();
    if (s.sources.compiled)
        made->modules = s.sources.compiled();
    // Users of the list dereference spec unchecked, so null ones are dropped here, along with
    // kinds that are built in.
    std::erase_if(made->modules, [&](const CompiledModule& m) {
        return m.spec == nullptr ||
               std::find(built_in.begin(), built_in.end(), m.spec->kind) != built_in.end();
    });
    for (const CompiledModule& m : made->modules)
        made->names.emplace(m.spec->kind);
    s.kept = std::move(made);
    s.generation = now;
    return s.kept;
}

std::vector<FaustNote> faust_notes() {
    std::function<std::vector<FaustNote>()> read;
    {
        std::lock_guard lock(slot().lock);
        // The callback is copied under the lock and run outside it, so a slow one doesn't hold up
        // other callers.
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
