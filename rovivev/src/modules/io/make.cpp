/*
 * Creates the module that belongs to a kind index. Each name becomes a case label through
 * kind_index, so the lookup is settled at compile time and two names with the same index would not
 * compile. Kinds with members of their own, such as MonoKey, go through module::make; Keyboard and
 * the receivers, which have none, go through module::stateless.
 */
#include "modules/make.hpp"

#include "modules/io/in2.hpp"
#include "modules/io/keyboard.hpp"
#include "modules/io/midi.hpp"
#include "modules/io/out2.hpp"
#include "modules/io/system.hpp"

namespace rovivev::modules {

// Makes the legacy input/output and MIDI kinds.
module::Box make_io(std::size_t index, const Context&) {
    using namespace io;
    switch (index) {
    case kind_index("Keyboard"):
        return module::stateless<keyboard::Keyboard>();
    case kind_index("MonoKey"):
        return module::make<mono_key::MonoKey>();
    case kind_index("Device"):
        return module::stateless<system::Device>();
    case kind_index("status"):
        return module::stateless<system::Status>();
    case kind_index("In2"):
        return module::make<in2::In2>();
    case kind_index("In4"):
        return module::make<in2::In4>();
    // Shares the two-channel base with In2; only the choice of channels differs.
    case kind_index("FxIn"):
        return module::make<fx_in::FxIn>();
    case kind_index("Out2"):
        return module::make<out2::Out2>();
    case kind_index("Out4"):
        return module::make<out2::Out4>();
    case kind_index("NoteSend"):
        return module::make<midi::NoteSend>();
    case kind_index("CtrlSend"):
        return module::make<midi::CtrlSend>();
    case kind_index("PCSend"):
        return module::make<midi::PCSend>();
    case kind_index("Automate"):
        return module::make<midi::Automate>();
    // The three receivers are one template and differ only in their number of outputs.
    case kind_index("CtrlRcv"):
        return module::stateless<midi::CtrlRcv>();
    case kind_index("NoteRcv"):
        return module::stateless<midi::NoteRcv>();
    case kind_index("NoteZone"):
        return module::stateless<midi::NoteZone>();
    // An index that matches no label yields null.
    default:
        return nullptr;
    }
}

} // namespace rovivev::modules
