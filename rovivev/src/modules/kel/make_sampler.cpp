/*
 * Constructs a sample player from its kind index or returns null; Grains is given the whole
 * context, Sampler nothing.
 */
#include "modules/kel/grains.hpp"
#include "modules/kel/sampler.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel sample players.
module::Box make_kel_sampler(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/Sampler"):
        return module::make<kel::sampler::Sampler>();
    case kind_index("kel/Grains"):
        return module::make<kel::grains::Grains>(ctx);
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
