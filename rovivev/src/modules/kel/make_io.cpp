/*
 * Constructs the module that belongs to an input, output, mixing, display or MIDI kind index,
 * handing on the sample rate where a constructor asks for it.
 */
#include "modules/kel/atten.hpp"
#include "modules/kel/cc_out.hpp"
#include "modules/kel/controls.hpp"
#include "modules/kel/input.hpp"
#include "modules/kel/keys.hpp"
#include "modules/kel/mixer.hpp"
#include "modules/kel/note_out.hpp"
#include "modules/kel/out.hpp"
#include "modules/kel/scope.hpp"
#include "modules/kel/vca.hpp"
#include "modules/make.hpp"

namespace rovivev::modules {

// Makes the kel input/output, mixing and MIDI-out kinds.
module::Box make_kel_io(std::size_t index, const Context& ctx) {
    switch (index) {
    case kind_index("kel/Out"):
        return module::make<kel::out::Out>();
    case kind_index("kel/In"):
        return module::make<kel::input::In>();
    case kind_index("kel/Keys"):
        return module::make<kel::keys::Keys>();
    case kind_index("kel/Controls"):
        // Controls is the one kind here that goes through module::stateless instead of
        // module::make.
        return module::stateless<kel::controls::Controls>();
    case kind_index("kel/Mixer"):
        return module::make<kel::mixer::Mixer>();
    case kind_index("kel/VCA"):
        return module::make<kel::vca::Vca>();
    case kind_index("kel/Atten"):
        return module::make<kel::atten::Atten>();
    case kind_index("kel/Scope"):
        // Scope and CcOut are constructed with the sample rate, so the context must hold its final
        // rate by now; the other kinds take no arguments.
        return module::make<kel::scope::Scope>(ctx.rate);
    case kind_index("kel/NoteOut"):
        return module::make<kel::note_out::NoteOut>();
    case kind_index("kel/CCOut"):
        return module::make<kel::cc_out::CcOut>(ctx.rate);
    // Null means that the index is none of the kinds above, so the caller has to test the result
    // before using it.
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
