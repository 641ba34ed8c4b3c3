/*
 * Matches a kind index to a filter, dynamics or shaping module and constructs it, or returns null
 * for an index of another kind.
 */
#include "modules/kel/compressor.hpp"
#include "modules/kel/folder.hpp"
#include "modules/kel/ladder.hpp"
#include "modules/kel/resonator.hpp"
#include "modules/kel/ring.hpp"
#include "modules/kel/svf.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel filters, resonator, compressor and shapers.
module::Box make_kel_filter(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/SVF"):
        return module::make<kel::svf::Svf>();
    case kind_index("kel/Ladder"):
        return module::make<kel::ladder::Ladder>();
    case kind_index("kel/Resonator"):
        // The resonator and the compressor receive the sample rate at construction, so ctx.rate
        // must already be set when this runs.
        return module::make<kel::resonator::Resonator>(ctx.rate);
    case kind_index("kel/Compressor"):
        return module::make<kel::compressor::Compressor>(ctx.rate);
    case kind_index("kel/Folder"):
        return module::make<kel::folder::Folder>();
    case kind_index("kel/Ring"):
        return module::make<kel::ring::Ring>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
