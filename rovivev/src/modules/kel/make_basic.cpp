#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel envelopes, LFO, noise, random and logic kinds; null for kinds not made here yet.
module::Box make_kel_basic(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
