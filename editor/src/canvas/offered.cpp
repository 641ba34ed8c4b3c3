/*
 * Gathers the composites that can be added: first those of the library files that hold one, then
 * those of the patch whose names the folder does not have, so the folder's version wins.
 */
#include "kelplugin/editor/canvas/offered.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

std::vector<rovivev::composite::CompositeDef> offered(std::span<const LibraryFile> folder,
                                                      const rovivev::patch::Patch* patch) {
    std::vector<rovivev::composite::CompositeDef> out;
    for (const LibraryFile& f : folder)
        if (const auto* def = std::get_if<rovivev::composite::CompositeDef>(&f.outcome))
            out.push_back(*def);
    // Marks where the folder's part ends. Names are compared with that part only, so patch
    // composites are not checked against each other.
    const std::size_t from_folder = out.size();
    if (patch != nullptr)
        for (const rovivev::composite::CompositeDef& def : patch->composites)
            if (std::none_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from_folder),
                             [&](const auto& d) { return d.name == def.name; }))
                out.push_back(def);
    return out;
}

} // namespace kelplugin::editor::patch
