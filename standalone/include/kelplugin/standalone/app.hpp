#pragma once

// The standalone program from its command line to its end, on the seams that
// the platform side fills: audio and MIDI devices and the top-level window.

#include "kelplugin/editor/create.hpp"
#include "kelplugin/standalone/context.hpp"
#include "kelplugin/standalone/layers.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kelplugin::standalone {

// What the window needs to host the editor.
struct WindowRequest {
    std::shared_ptr<KelParams> params;
    editor::Created editor;
    std::unique_ptr<Context> context;
    std::shared_ptr<SizeCell> requested;
    Size initial;
};

struct WindowEnd {
    enum Kind { closed, fault, cannot_open } kind = closed;
    std::string reason; // the fault's or the failure's text
};

class WindowShell {
public:
    virtual ~WindowShell() = default;
    // Why no window can open here (no X display), asked before any device
    // opens; none when one can.
    virtual std::optional<std::string> cannot_open() { return std::nullopt; }
    // Opens the top-level window "Kelvane Rivirav" with the editor and serves
    // it until it closes; `build_step` runs on the window thread once the
    // window exists.
    virtual WindowEnd run(WindowRequest request) = 0;
};

// The layers are shared with the settings card's device scans, which run on
// threads of their own.
struct Platform {
    std::shared_ptr<AudioLayer> audio;
    std::shared_ptr<MidiLayer> midi;
    WindowShell& window;
};

// Once the window exists: logs that it opens and starts the watchdog.
void build_step(const std::shared_ptr<Shared>& shared);

// Start-up through shutdown; ends the process.
[[noreturn]] void main(int argc, char** argv, Platform& platform);

// Once the window has closed, or stopped by a fault: saves the state and
// gives the exit status, 0. A fault, or the signal that asked the program to
// end (0: none), is logged with what became of it.
int shut_down(const WindowEnd& end, const KelParams& params, int signal = 0);

// Steps 4 to 10 of the start-up without the process-wide cells: what the
// program holds after it opened the devices.
struct Opened {
    Choice choice;
    std::shared_ptr<AppPlugin> plugin;
    std::shared_ptr<const TransportRecord> transport;
    std::shared_ptr<InputController> input;
    std::unique_ptr<MidiThread> midi;
    bool audio_running = false;
};
Opened open_devices(const settings::Settings& settings, AudioLayer& audio, MidiLayer& midi);

} // namespace kelplugin::standalone
