#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel delays, chorus, phaser, reverb and plucked string; null for kinds not made here
// yet.
module::Box make_kel_delay(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
