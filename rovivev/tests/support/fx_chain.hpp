#pragma once

// A patch for trying one module kind on the effects area: host input (level 1,
// from the main input) -> the module -> main output.

#include "rovivev/patch/patch.hpp"

#include <string>
#include <vector>

namespace rovivev::testkit {

inline patch::Patch fx_chain(const std::string& kind, std::vector<float> params) {
    patch::Patch p;
    const std::string kinds[] = {"kel/In", kind, "kel/Out"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = kinds[id - 1];
        m.area = patch::Area::fx;
        if (id == 1)
            m.params = {1.0f, 1.0f};
        if (id == 2)
            m.params = std::move(params);
        p.modules.push_back(std::move(m));
    }
    for (std::uint32_t from : {1u, 2u}) {
        patch::CableSpec c;
        c.from = from;
        c.to = from + 1;
        p.cables.push_back(c);
    }
    return p;
}

} // namespace rovivev::testkit
