/*
 * Picks a shaper by its kind index and hands back a new instance. The case labels are kind_index
 * results, so each has to be a compile-time constant, and listing one kind twice would not
 * compile. No constructor arguments are passed and the context is ignored, so a new module starts
 * from the defaults of its class.
 */
#include "modules/make.hpp"

#include "modules/shaper/clip.hpp"
#include "modules/shaper/overdrive.hpp"
#include "modules/shaper/rect.hpp"
#include "modules/shaper/saturate.hpp"
#include "modules/shaper/shp_exp.hpp"
#include "modules/shaper/shp_static.hpp"
#include "modules/shaper/wave_wrap.hpp"

namespace rovivev::modules {

// Makes the legacy shapers; null for kinds not made here.
module::Box make_shaper(std::size_t index, const Context&) {
    switch (index) {
    case kind_index("Clip"):
        return module::make<shaper::clip::Clip>();
    case kind_index("Rect"):
        return module::make<shaper::rect::Rect>();
    case kind_index("shpExp"):
        return module::make<shaper::shp_exp::ShpExp>();
    case kind_index("saturate"):
        return module::make<shaper::saturate::Saturate>();
    case kind_index("WaveWrap"):
        return module::make<shaper::wave_wrap::WaveWrap>();
    case kind_index("Overdrive"):
        return module::make<shaper::overdrive::Overdrive>();
    case kind_index("shpStatic"):
        return module::make<shaper::shp_static::ShpStatic>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
