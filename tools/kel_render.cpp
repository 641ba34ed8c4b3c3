// Renders a patch to a 32-bit float stereo WAV file, playing a built-in
// phrase, a note script or a Standard MIDI File. `kel_render --help` explains
// its arguments.

#include "render/events.hpp"
#include "render/length.hpp"
#include "render/patch_file.hpp"
#include "render/render.hpp"
#include "render/script.hpp"
#include "render/smf.hpp"
#include "render/wav_out.hpp"

#include "faust_host/scanner.hpp"
#include "hooks.hpp"
#include "kelplugin/module_kinds.hpp"
#include "kelplugin/modules.hpp"

#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using kel_render::Timed;

constexpr const char* usage =
    R"(usage: kel_render [patch-file] -o out.wav [--rate R] [--block N] [--seconds S]
                  [--script notes.txt | --midi song.mid]

Renders a patch to a 32-bit float stereo WAV file.

  patch-file        a JSON patch file, or a .pch2 file of the legacy instrument;
                    without one, the built-in default patch "Default Voice"
  -o out.wav        the file to write (required)
  --rate R          sample rate, 1000 to 768000 hertz (default 48000)
  --block N         block length, 1 to 65536 frames (default 512)
  --seconds S       length, 0 to 3600 seconds, within what a WAV file holds
                    (4 GiB: at 768000 hertz, 699 seconds; default: the last
                    event + 2 s)
  --script FILE     play a note script instead of the built-in phrase
  --midi FILE       play a Standard MIDI File (format 0 or 1) instead
  -h, --help        print this help

Modules play as in the plug-in and the program: the built-in ones, and the
Faust scripts and compiled modules of the modules folder in the data folder
(KELVANE_DATA_DIR, else the user's default), with the same settings (the
modules folder chosen there, developer mode for unsigned modules). Sample
players play from the samples folder chosen there, else the data folder's
samples/.

The built-in phrase plays four notes (A3 C4 E4 A4) over 2.6 seconds. A patch
file plays with its saved macro dials; the built-in default patch with Macro 1
at 0.5 and Macro 2 at 0.3, where the plug-in starts them. The transport runs
at 120 BPM from the start, so patches that follow it play.

A note script has one event per line, a time in seconds and a command:
  <t> on <key 0..127> [<velocity 0..1>]   <t> off <key>
  <t> cc <controller 0..127> <value 0..1> <t> bend <value -1..1>
  <t> pressure <value 0..1>               <t> program <number 0..127>
  <t> dial <macro 0..15> <value 0..1>
MIDI commands take an optional "ch <channel 0..15>" at the end; "#" starts a
comment.

Example:
  printf '0 on 60\n0 dial 0 0.7\n1.5 off 60\n' > notes.txt
  kel_render factory_patches/pwm_lead.json -o lead.wav --script notes.txt
)";

struct Options {
    bool help = false;
    std::optional<std::string> patch;
    std::string out;
    double rate = 48000.0;
    std::size_t block = 512;
    std::optional<double> seconds;
    std::optional<std::string> script;
    std::optional<std::string> midi;
};

bool number(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// The options, or why they are refused.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = "'" + arg + "' needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        double x = 0.0;
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return o;
        } else if (arg == "-o") {
            if (!(v = value()))
                return std::nullopt;
            o.out = *v;
        } else if (arg == "--rate") {
            if (!(v = value()))
                return std::nullopt;
            if (!number(*v, x) || x < 1000.0 || x > 768000.0) {
                error = "the rate must be 1000 to 768000 hertz";
                return std::nullopt;
            }
            o.rate = x;
        } else if (arg == "--block") {
            if (!(v = value()))
                return std::nullopt;
            if (!number(*v, x) || x < 1.0 || x > 65536.0 || x != std::floor(x)) {
                error = "the block must be 1 to 65536 frames";
                return std::nullopt;
            }
            o.block = static_cast<std::size_t>(x);
        } else if (arg == "--seconds") {
            if (!(v = value()))
                return std::nullopt;
            if (!number(*v, x) || x < 0.0 || x > kel_render::max_seconds) {
                error = "the length must be 0 to 3600 seconds";
                return std::nullopt;
            }
            o.seconds = x;
        } else if (arg == "--script") {
            if (!(o.script = value()))
                return std::nullopt;
        } else if (arg == "--midi") {
            if (!(o.midi = value()))
                return std::nullopt;
        } else if (!arg.empty() && arg[0] != '-' && !o.patch) {
            o.patch = arg;
        } else {
            error = "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    if (o.out.empty())
        error = "no output file: give one with -o out.wav";
    else if (o.script && o.midi)
        error = "give --script or --midi, not both";
    if (!error.empty())
        return std::nullopt;
    return o;
}

std::optional<std::vector<Timed>> events_of(const Options& o, std::string& error) {
    if (!o.script && !o.midi)
        return kel_render::built_in_phrase(!o.patch);
    const std::string& path = o.script ? *o.script : *o.midi;
    try {
        auto bytes = kel_render::read_bytes(path);
        if (!bytes) {
            error = bytes.error();
            return std::nullopt;
        }
        auto events = o.script ? kel_render::parse_script(std::string_view(
                                     reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                               : kel_render::parse_smf(*bytes);
        if (!events) {
            error = "'" + path + "': " + events.error();
            return std::nullopt;
        }
        return std::move(events.value());
    } catch (const std::bad_alloc&) {
        error = "there isn't the memory to read '" + path + "'";
        return std::nullopt;
    }
}

// The length a refusal speaks of: the one given, or the one a script's or
// MIDI file's events set (the built-in phrase's is short).
std::string length_said(const Options& o, const std::vector<Timed>& events, double seconds) {
    using kel_render::number_text;
    if (o.seconds)
        return number_text(seconds) + " seconds at " + number_text(o.rate) + " hertz is ";
    return std::string(o.script ? "the note script" : "the MIDI file") + "'s last event, at " +
           number_text(kel_render::last_time(events)) + " seconds, makes the render " +
           number_text(seconds) + " seconds long (the last event + 2 s) at " + number_text(o.rate) +
           " hertz, ";
}

// Ended by a signal, the tool first ends the compiles it started (their
// processes and folders) and removes a file it was writing, then ends as
// that signal ends a program. Called before any other thread starts, so that
// every thread holds them back.
void end_compiles_on_signals() {
    static sigset_t asked;
    sigemptyset(&asked);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&asked, s);
    pthread_sigmask(SIG_BLOCK, &asked, nullptr);
    std::thread([] {
        int signal = 0;
        while (sigwait(&asked, &signal) != 0) {
        }
        faust_host::end();
        kel_render::remove_unfinished();
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signal);
    }).detach();
}

int run(int argc, char** argv) {
    std::string error;
    std::optional<Options> options = parse(argc, argv, error);
    if (!options) {
        std::cerr << "kel_render: " << error << " (kel_render --help shows the usage)\n";
        return 2;
    }
    const Options& o = *options;
    if (o.help) {
        std::cout << usage;
        return 0;
    }
    std::optional<std::vector<Timed>> events = events_of(o, error);
    if (!events) {
        std::cerr << "kel_render: " << error << '\n';
        return 1;
    }
    // The length is checked before anything is built or played.
    const double seconds = o.seconds ? *o.seconds : kel_render::default_seconds(*events);
    if (auto why = kel_render::length_problem(seconds, o.rate)) {
        std::cerr << "kel_render: " << length_said(o, *events, seconds) << *why
                  << (o.seconds ? "" : "; give the length with --seconds") << '\n';
        return 1;
    }

    end_compiles_on_signals();
    auto loaded =
        kel_render::load_patch(o.patch ? *o.patch : KEL_FACTORY_PATCHES "/default_voice.json");
    if (!loaded) {
        std::cerr << "kel_render: " << loaded.error() << '\n';
        return 1;
    }
    // The modules folder is scanned as the products scan it: the built-in
    // native modules, Faust scripts and compiled modules all play here. The
    // render plays once, so it waits for the compiles of the scripts its
    // patch uses (each ends by its deadline) and looks again, as the products
    // do when they finish; the other compiles end with the render.
    const std::set<std::string> scripts = kelplugin::script_kinds_of(loaded->patch);
    kelplugin::vst3::install_hooks();
    kelplugin::refresh_scripts([&] { return scripts; });
    if (faust_host::host().compiling()) {
        faust_host::host().wait_for_kinds(scripts);
        kelplugin::refresh_scripts();
    }

    auto built = kel_render::build_engine(std::move(loaded->patch), o.rate, o.block);
    if (!built) {
        std::cerr << "kel_render: " << built.error() << '\n';
        return 1;
    }
    for (const std::string& w : loaded->warnings)
        std::cerr << "warning: " << w << '\n';
    for (const std::string& w : built->warnings)
        std::cerr << "warning: " << w << '\n';

    std::vector<float> samples;
    try {
        samples = kel_render::play(*built, *events, o.rate, o.block, seconds);
    } catch (const std::bad_alloc&) {
        std::cerr << "kel_render: there isn't the memory for " << kel_render::number_text(seconds)
                  << " seconds at " << kel_render::number_text(o.rate) << " hertz ("
                  << (kel_render::frames_of(seconds, o.rate) * 8 + (1 << 20) - 1) / (1 << 20)
                  << " MiB of samples)\n";
        return 1;
    }
    // What went wrong with the patch's scripts, as their notes say: one whose
    // sound trapped went silent while the rest played, and one refused made
    // no kind (its note names none), which the patch may have wanted.
    for (const faust_host::Note& n : faust_host::notes())
        if ((!n.name || scripts.contains(*n.name)) && std::holds_alternative<std::string>(n.status))
            std::cerr << "warning: " << n.line() << '\n';
    if (auto why = kel_render::write_wav(o.out, samples, kel_render::render_channels,
                                         static_cast<std::uint32_t>(std::llround(o.rate)))) {
        std::cerr << "kel_render: '" << o.out << "' isn't written: " << *why << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write fails with its reason instead of
    // ending the tool with a file half-written.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "kel_render: there isn't the memory to go on\n";
    } catch (const std::exception& e) {
        // A thread or a file the system can't give (under a memory limit).
        std::cerr << "kel_render: cannot go on: " << e.what() << '\n';
    }
    // A compile thread may still be making a script's instance inside
    // libfaust, which the exit handlers tear down: it is waited for, or, at
    // its deadline, the tool leaves without them.
    if (!faust_host::leave()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
