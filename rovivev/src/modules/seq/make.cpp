/*
 * Maps a kind index to a newly made clock or sequencer, or to null when no case matches. The
 * labels are compile-time kind_index results. The two kinds built on SeqLevel differ only in the
 * starting polarity handed to its constructor.
 */
#include "modules/make.hpp"

#include "modules/seq/clk_div.hpp"
#include "modules/seq/clk_gen.hpp"
#include "modules/seq/seq_ctr.hpp"
#include "modules/seq/step_seq.hpp"

namespace rovivev::modules {

// Makes the legacy clocks and sequencers.
module::Box make_seq(std::size_t index, const Context& ctx) {
    (void)ctx;
    switch (index) {
    case kind_index("ClkGen"):
        return module::make<seq::clk_gen::ClkGen>();
    case kind_index("seqLev"):
        // False starts it unipolar; knob 34 can still change that later.
        return module::make<seq::step_seq::SeqLevel>(false);
    case kind_index("seqVal"):
        return module::make<seq::step_seq::SeqLevel>(true);
    case kind_index("seqEvent"):
        return module::make<seq::step_seq::SeqEvent>();
    case kind_index("ClkDiv"):
        return module::make<seq::clk_div::ClkDiv>();
    case kind_index("seqNote"):
        return module::make<seq::step_seq::SeqNote>();
    case kind_index("seqCtr"):
        return module::make<seq::seq_ctr::SeqCtr>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
