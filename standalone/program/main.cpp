// kelvane_rizivav: the synthesizer as a desktop program.
#include "devices.hpp"
#include "hooks.hpp"
#include "window.hpp"

int main(int argc, char** argv) {
    kelplugin::vst3::install_hooks();
    kelplugin::standalone::window::close_on_signals();
    auto feed = std::make_shared<kelplugin::standalone::alsa::MidiFeed>();
    kelplugin::standalone::alsa::Audio audio(feed);
    kelplugin::standalone::alsa::Midi midi(feed);
    kelplugin::standalone::window::Shell window;
    kelplugin::standalone::Platform platform{audio, midi, window};
    kelplugin::standalone::main(argc, argv, platform);
}
