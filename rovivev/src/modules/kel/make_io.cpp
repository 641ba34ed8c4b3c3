#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel input/output, mixing and MIDI out kinds; null for kinds not made here yet.
module::Box make_kel_io(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
