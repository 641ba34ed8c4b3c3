#include "modules/kel/chorus.hpp"
#include "modules/kel/delay.hpp"
#include "modules/kel/phaser.hpp"
#include "modules/kel/plate.hpp"
#include "modules/kel/pluck.hpp"
#include "modules/make.hpp"

#include <new>

namespace rovivev::modules {

namespace {

// Kinds with delay lines are made once per voice; when their memory cannot be
// had the module is left out (null) instead of ending the host.
template <class T> module::Box make_with_lines(const Context& ctx) {
    try {
        return module::make<T>(ctx);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Makes the kel delays, chorus, phaser, reverb and plucked string.
module::Box make_kel_delay(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/Delay"):
        return make_with_lines<kel::delay::Delay>(ctx);
    case kind_index("kel/Chorus"):
        return make_with_lines<kel::chorus::Chorus>(ctx);
    case kind_index("kel/Plate"):
        return make_with_lines<kel::plate::Plate>(ctx);
    case kind_index("kel/Pluck"):
        return make_with_lines<kel::pluck::Pluck>(ctx);
    case kind_index("kel/Phaser"):
        return module::make<kel::phaser::Phaser>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
