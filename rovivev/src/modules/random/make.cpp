/*
 * Maps a module's kind index to a newly made random generator, and returns null for an index that
 * belongs to none of the six kinds here.
 */
#include "modules/make.hpp"

#include "modules/random/random_ab.hpp"
#include "modules/random/rnd_clk_a.hpp"
#include "modules/random/rnd_clk_b.hpp"
#include "modules/random/rnd_pattern.hpp"
#include "modules/random/rnd_trig.hpp"

namespace rovivev::modules {

// Makes the legacy random generators.
module::Box make_random(std::size_t index, const Context& ctx) {
    (void)ctx;
    // Case labels must be compile-time constants, so kind_index has to be usable in constant
    // expressions, and two names that gave the same index would not compile.
    switch (index) {
    case kind_index("RndPattern"):
        return module::make<random::rnd_pattern::RndPattern>();
    case kind_index("RndClkB"):
        return module::make<random::rnd_clk_b::RndClkB>();
    case kind_index("RndTrig"):
        return module::make<random::rnd_trig::RndTrig>();
    case kind_index("RndClkA"):
        return module::make<random::rnd_clk_a::RndClkA>();
    case kind_index("RandomA"):
        return module::make<random::random_ab::RandomA>();
    case kind_index("RandomB"):
        return module::make<random::random_ab::RandomB>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
