/*
 * Picks a note module class by kind index and returns a newly made module. The names become
 * constant case labels, so each needs an index of its own.
 */
#include "modules/make.hpp"

#include "modules/note/note_det.hpp"
#include "modules/note/pitch_track.hpp"
#include "modules/note/quantise.hpp"
#include "modules/note/zero_cnt.hpp"

namespace rovivev::modules {

// Makes the legacy note modules.
module::Box make_note(std::size_t index, const Context&) {
    using namespace note;
    // An index outside this list falls to the default and gives null, which the caller has to tell
    // apart from a module.
    switch (index) {
    case kind_index("NoteDet"):
        return module::make<note_det::NoteDet>();
    case kind_index("ZeroCnt"):
        return module::make<zero_cnt::ZeroCnt>();
    case kind_index("PitchTrack"):
        return module::make<pitch_track::PitchTrack>();
    case kind_index("KeyQuant"):
        return module::make<key_quant::KeyQuant>();
    case kind_index("NoteQuant"):
        return module::make<note_quant::NoteQuant>();
    case kind_index("PartQuant"):
        return module::make<part_quant::PartQuant>();
    case kind_index("NoteScaler"):
        return module::make<note_scaler::NoteScaler>();
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
