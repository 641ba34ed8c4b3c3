#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the legacy delays and effects; null for kinds not made here yet.
module::Box make_fx(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
