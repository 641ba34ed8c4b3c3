#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the built-in Faust-derived kinds; null for kinds not made here yet.
module::Box make_faust(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
