/*
 * Turns a module kind's index into a new envelope of that kind. The case labels come from kind
 * names, so this switch is where a name is tied to its class, and a new envelope needs both its
 * include and its case here.
 */
#include "modules/make.hpp"

#include "modules/env/env_addsr.hpp"
#include "modules/env/env_adr.hpp"
#include "modules/env/env_adsr.hpp"
#include "modules/env/env_ahd.hpp"
#include "modules/env/env_d.hpp"
#include "modules/env/env_h.hpp"
#include "modules/env/env_multi.hpp"
#include "modules/env/mod_adsr.hpp"
#include "modules/env/mod_ahd.hpp"

namespace rovivev::modules {

// Makes the legacy envelopes.
module::Box make_env(std::size_t index, const Context& ctx) {
    (void)ctx;
    // Case labels must be constants, so each kind_index is worked out at compile time, and two
    // kinds with the same index would not compile.
    switch (index) {
    case kind_index("EnvADSR"):
        return module::make<env::env_adsr::EnvAdsr>();
    case kind_index("EnvADR"):
        return module::make<env::env_adr::EnvAdr>();
    case kind_index("EnvD"):
        return module::make<env::env_d::EnvD>();
    case kind_index("EnvH"):
        return module::make<env::env_h::EnvH>();
    case kind_index("ModADSR"):
        return module::make<env::mod_adsr::ModAdsr>();
    case kind_index("EnvAHD"):
        return module::make<env::env_ahd::EnvAhd>();
    case kind_index("EnvMulti"):
        return module::make<env::env_multi::EnvMulti>();
    case kind_index("EnvADDSR"):
        return module::make<env::env_addsr::EnvAddsr>();
    case kind_index("ModAHD"):
        return module::make<env::mod_ahd::ModAhd>();
    default:
        // An index of some other kind gives an empty box, which the caller has to expect.
        return nullptr;
    }
}

} // namespace rovivev::modules
