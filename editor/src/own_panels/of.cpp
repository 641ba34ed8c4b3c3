// The process-wide cache of own panels, one entry per compiled module kind.

#include "kelplugin/editor/own_panels.hpp"

#include <map>
#include <mutex>
#include <string>

namespace kelplugin::editor::own_panels {

namespace {

struct Kept {
    // The kind record the entry was built from; compared by identity, and
    // never mistaken for a later record at the same address.
    std::weak_ptr<const native_host::Native> from;
    std::shared_ptr<const OwnPanel> panel;
};

struct Cache {
    std::mutex lock;
    std::map<std::string, Kept, std::less<>> kinds;
};

Cache& cache() {
    static Cache c;
    return c;
}

bool same(const std::weak_ptr<const native_host::Native>& a,
          const std::shared_ptr<const native_host::Native>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

std::shared_ptr<const OwnPanel> made(const std::shared_ptr<const native_host::Native>& native) {
    std::shared_ptr<const native_host::Panel> panel = native->panel();
    if (!panel)
        return nullptr;
    auto p = std::make_shared<OwnPanel>(build(*panel, native->art(), native->spec()));
    p->native = native;
    return p;
}

} // namespace

std::shared_ptr<const OwnPanel> of(std::string_view kind) {
    if (kind.size() < 7 || !kind.starts_with("native/"))
        return nullptr;
    std::shared_ptr<const native_host::Native> native = native_host::native(kind);
    if (!native)
        return nullptr;
    Cache& c = cache();
    std::lock_guard hold(c.lock);
    auto found = c.kinds.find(kind);
    if (found != c.kinds.end() && same(found->second.from, native))
        return found->second.panel;
    // A failure while building leaves the entry as it was and shows no panel.
    try {
        std::shared_ptr<const OwnPanel> panel = made(native);
        Kept& slot = found != c.kinds.end() ? found->second : c.kinds[std::string(kind)];
        slot = {native, panel};
        return panel;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace kelplugin::editor::own_panels
