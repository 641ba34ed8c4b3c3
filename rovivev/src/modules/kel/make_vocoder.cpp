/*
 * Constructs the vocoder with the context's sample rate when the index is its own, and otherwise
 * returns null.
 */
#include "modules/kel/vocoder.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel vocoder.
module::Box make_kel_vocoder(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/Vocoder"):
        return module::make<kel::vocoder::Vocoder>(ctx.rate);
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
