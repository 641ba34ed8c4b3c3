#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the legacy logic modules; null for kinds not made here yet.
module::Box make_logic(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
