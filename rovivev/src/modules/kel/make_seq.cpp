#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel clocks, sequencers and arpeggiator; null for kinds not made here yet.
module::Box make_kel_seq(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
