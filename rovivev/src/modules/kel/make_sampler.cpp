#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel sample players; null for kinds not made here yet.
module::Box make_kel_sampler(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
