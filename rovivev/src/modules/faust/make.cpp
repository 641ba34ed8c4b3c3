#include "modules/make.hpp"
#include "modules/faust/comb.hpp"
#include "modules/faust/moog_lp.hpp"
#include "modules/faust/notch.hpp"

#include <new>

namespace rovivev::modules {

namespace {

// These modules are made once per voice; when their memory cannot be had the
// module is left out (null) instead of ending the host.
template <class T> module::Box make_or_none(const Context& ctx) {
    try {
        return module::make<T>(ctx);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Makes the built-in Faust-derived kinds.
module::Box make_faust(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("faust/MoogLP"):
        return make_or_none<faust::moog_lp::MoogLP>(ctx);
    case kind_index("faust/Comb"):
        return make_or_none<faust::comb::Comb>(ctx);
    case kind_index("faust/Notch"):
        return make_or_none<faust::notch::Notch>(ctx);
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
