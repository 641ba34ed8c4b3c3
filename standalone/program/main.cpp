// kelvane_rizivav: the synthesizer as a desktop program.
#include "devices.hpp"
#include "hooks.hpp"
#include "kelplugin/standalone/signals.hpp"
#include "window.hpp"

// Both layers get the same queue: what the MIDI layer pushes, the audio callback pops. With a
// queue each, notes from a MIDI device would never reach the plug-in.
int main(int argc, char** argv) {
    kelplugin::vst3::install_hooks();
    kelplugin::standalone::close_on_signals();
    auto feed = std::make_shared<kelplugin::standalone::alsa::MidiFeed>();
    kelplugin::standalone::window::Shell window;
    kelplugin::standalone::Platform platform{
        std::make_shared<kelplugin::standalone::alsa::Audio>(feed),
        std::make_shared<kelplugin::standalone::alsa::Midi>(feed), window};
    kelplugin::standalone::main(argc, argv, platform);
}
