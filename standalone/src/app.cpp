/*
 * Runs the program from its arguments to its end. main applies the server addresses, waits if a
 * restart asked for it, opens the devices from the settings, restores the saved state into the
 * plugin's parameters and gives the window a request that shares them. When the window returns,
 * the devices stop first, then the state is saved and the process ends. The stop step handed to
 * set_before_exit also serves the settings panel's restart, so both ways out let the devices go
 * alike.
 */
#include "kelplugin/standalone/app.hpp"

#include "kelplugin/log.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/standalone/choose.hpp"
#include "kelplugin/standalone/command_line.hpp"
#include "kelplugin/standalone/restart.hpp"
#include "kelplugin/standalone/signals.hpp"
#include "kelplugin/standalone/state_file.hpp"
#include "kelplugin/standalone/watchdog.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kelplugin::standalone {

// MIDI starts only after the audio has started and only if choose picked a port. Whatever happens,
// the result holds a plugin, since main takes its parameters without a check.
Opened open_devices(const settings::Settings& settings, AudioLayer& audio, MidiLayer& midi) {
    Opened o;
    o.choice = choose(settings, audio, midi);
    auto result = audio.start(o.choice.options);
    if (auto* started = std::get_if<AudioStarted>(&result)) {
        o.plugin = std::move(started->plugin);
        o.transport = std::move(started->transport);
        o.input = std::move(started->input);
        o.audio_running = true;
        // The start can succeed although no output was named in the report; the rate is then left
        // out.
        if (o.choice.report.output)
            o.choice.report.output->rate = whole_rate(started->rate);
        if (!o.choice.options.midi_ports.empty())
            o.midi = midi.start(o.choice.options.midi_ports);
    } else {
        o.choice.report = failed_start(std::move(o.choice.report), std::get<std::string>(result));
        // The window and the saved state need parameters even without sound, so a plugin is made
        // here and reset with fixed values, as no started device gave any.
        o.plugin = std::make_shared<AppPlugin>();
        o.plugin->reset(48000.0, 512, false);
    }
    return o;
}

// An output that can't be watched costs a warning and nothing more: the window still opens.
void build_step(const std::shared_ptr<Shared>& shared) {
    log_line("The window opens");
    if (auto error = watch(shared))
        log_line("Warning: Couldn't watch the audio output: " + *error);
}

// The ordinary ways out all go through std::_Exit, here, in refuse or in end_process, so the
// locals are not destroyed at the end. What must be let go of belongs in the step given to
// set_before_exit.
void main(int argc, char** argv, Platform& platform) {
    // The min keeps the range valid when argc is 0; with argc 3 it takes argv[1] and argv[2].
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const CommandLine line = read_command_line(args, account::store_url());
    // This changes the environment, which mustn't happen while another thread reads it, so it
    // comes before the devices and the window. A line can carry both addresses and a refusal; the
    // program then ends just below.
    if (line.addresses)
        apply(*line.addresses);
    if (line.refusal)
        servers::refuse(*line.refusal);

    // A process started by restart finds 600 here, which gives the old one time to let go of the
    // devices.
    const char* wait_text = std::getenv("KELVANE_RESTART_WAIT_MS");
    if (auto wait = restart_wait_ms(wait_text ? std::optional<std::string_view>(wait_text)
                                              : std::nullopt)) {
        // Asked to end meanwhile, the program starts at once, to save and end.
        const auto start = std::chrono::steady_clock::now();
        auto waited = [&] {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
        };
        while (!asked_to_close() && waited() < *wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Said before the audio and MIDI devices open, so it is the first line.
    if (auto problem = platform.window.cannot_open()) {
        std::fprintf(stderr, "Kelvane Rivirav: can't open a window: %s\n", problem->c_str());
        std::fflush(stderr);
        // No device is open and no state is loaded yet, so there is nothing to stop or save.
        std::_Exit(1);
    }

    // Set before the plugin and the editor are made, so Context::standalone is true from their
    // start.
    STANDALONE.store(true);

    Opened opened = [&] {
        const settings::Settings settings = settings::Settings::load();
        return open_devices(settings, *platform.audio, *platform.midi);
    }();
    if (opened.audio_running && opened.choice.options.input_enabled)
        set_input({opened.input, Clock::now()});
    {
        // The report is put in place whole under the lock, so a reader holding it never sees half
        // of one.
        std::lock_guard guard(STARTED.lock);
        STARTED.value = opened.choice.report;
    }
    // The devices stop before the process ends, so no callback runs into
    // objects that are going away.
    set_before_exit([audio = platform.audio, running = opened.audio_running,
                     midi = std::shared_ptr<MidiThread>(std::move(opened.midi))]() mutable {
        if (running)
            audio->stop();
        // std::function needs a callable that can be copied, hence the shared_ptr around the MIDI
        // thread. It is let go of here, after the audio has stopped.
        midi.reset();
    });

    // Restored before the editor is created, so the editor is built on the saved values.
    std::shared_ptr<KelParams> params = opened.plugin->params();
    const std::optional<std::string> unread = restore(*params);

    WindowRequest request;
    request.params = params;
    request.editor = editor::create(params);
    if (unread)
        request.editor.ui->status = editor::Message{*unread, true};
    request.editor.ui->settings_panel.audio.seams = {platform.audio, platform.midi,
                                                     [params] { restart(*params); }};
    request.initial = {request.editor.rules.size.width, request.editor.rules.size.height};
    // 0 means that no size is asked for; Context::request_resize stores one.
    request.requested = std::make_shared<SizeCell>(0);
    request.context = context(params, opened.transport, request.requested);

    const WindowEnd end = platform.window.run(std::move(request));
    if (end.kind == WindowEnd::cannot_open) {
        // The window never came up, so the devices stop but the saved state is left as it was.
        stop_devices();
        std::fprintf(stderr, "Kelvane Rivirav: can't open a window: %s\n", end.reason.c_str());
        end_process(1);
    }
    // The argument of end_process is worked out before the call, so the order is: stop the
    // devices, save, end.
    stop_devices();
    end_process(shut_down(end, *params, close_signal()));
}

// Saves first, then logs why the program ends; closing the window in the ordinary way logs
// nothing. A fault takes precedence over a signal in the log, and the status is 0 in each case,
// even if the save failed.
int shut_down(const WindowEnd& end, const KelParams& params, int signal) {
    const std::string ends = ending_words(save_state(params));
    // A fault of the window ends the program as closing it does.
    if (end.kind == WindowEnd::fault)
        log_line("The window stopped by a fault: " + end.reason + ends);
    else if (signal != 0) {
        // Gives "TERM" for SIGTERM, without the prefix, and null for a number it has no name for,
        // which is then logged as "signal 99", say.
        const char* name = ::sigabbrev_np(signal);
        log_line(
            "Asked to end by " +
            (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal)) +
            ends);
    }
    return 0;
}

} // namespace kelplugin::standalone
