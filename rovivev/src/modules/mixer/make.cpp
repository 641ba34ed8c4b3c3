/*
 * Picks a mixer class by kind index and returns a newly made module, or null for an index that is
 * not a mixer listed here. The kind names are turned into indices at compile time, as case labels
 * must be constants, so two names with one index would not compile.
 */
#include "modules/make.hpp"

#include "modules/mixer/fade.hpp"
#include "modules/mixer/mix11.hpp"
#include "modules/mixer/more.hpp"
#include "modules/mixer/stereo.hpp"
#include "modules/mixer/wide.hpp"

namespace rovivev::modules {

// Makes the legacy mixers.
module::Box make_mixer(std::size_t index, const Context&) {
    using namespace mixer;
    switch (index) {
    case kind_index("Mix11A"):
        return module::make<mix11a::Mix11A>();
    case kind_index("Mix11S"):
        return module::make<mix11s::Mix11S>();
    case kind_index("Mix21A"):
        return module::make<mix21a::Mix21A>();
    case kind_index("Mix21B"):
        return module::make<more::Mix21B>();
    case kind_index("Mix41A"):
        return module::stateless<more::Mix41A>();
    case kind_index("Mix41B"):
        // Mix41B and Mix41C share one class; the flag says whether knobs 4 to 9 follow the layout
        // with channel buttons.
        return module::make<more::Mix41B>(false);
    case kind_index("Mix41C"):
        return module::make<more::Mix41B>(true);
    case kind_index("Mix41S"):
        return module::make<wide::Mix41S>();
    case kind_index("Mix81A"):
        return module::make<more::Mix81A>();
    case kind_index("Mix81B"):
        return module::make<wide::Mix81B>();
    case kind_index("MixFader"):
        return module::make<wide::MixFader>();
    case kind_index("MixStereo"):
        return module::make<stereo::MixStereo>();
    case kind_index("XFade"):
        return module::make<more::XFade>();
    case kind_index("Pan"):
        return module::make<stereo::Pan>();
    case kind_index("Fade1"):
        return module::make<fade::Fade12>();
    case kind_index("Fade2"):
        return module::make<fade::Fade21>();
    // A null result means that the index named none of these mixers, so callers must check for it.
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
