/*
 * Gathers the panels of all record categories into one index, built on first use and then shared
 * by lookup by type and listing in category order.
 */
#include "kelplugin/editor/panels.hpp"

#include "panels/records.hpp"

#include <array>
#include <vector>

namespace kelplugin::editor::panels {

namespace {

struct Index {
    std::vector<const Panel*> list;
    std::array<const Panel*, 256> by_type{};
};

const Index& index() {
    static const Index built = [] {
        Index ix;
        for (auto category :
             {records::env(), records::filter(), records::fx(), records::io(), records::level(),
              records::lfo(), records::logic(), records::mixer(), records::note(), records::osc(),
              records::random(), records::seq(), records::shaper(), records::switches()})
            for (const Panel& p : category) {
                // Only addresses are kept, so the records must outlive the index.
                ix.list.push_back(&p);
                // If two panels share a type, the later one wins here while the list keeps both.
                ix.by_type[p.type] = &p;
            }
        return ix;
    }();
    return built;
}

} // namespace

const Panel* panel(std::uint8_t type) {
    // A byte can't exceed the 256 slots; a type without a panel yields null.
    return index().by_type[type];
}

std::span<const Panel* const> all() {
    return index().list;
}

} // namespace kelplugin::editor::panels
