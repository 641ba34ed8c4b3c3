// Renders a patch (a JSON patch file, or a .pch2 file of the legacy instrument)
// to a 32-bit float stereo WAV file, playing a note script, a Standard MIDI File
// or a short built-in phrase.
//
//     kel_render [patch-file] -o out.wav [--rate R] [--block N] [--seconds S]
//                [--script file | --midi file.mid]
//
// Without a patch file it plays the built-in default patch. Build warnings go
// to stderr; a patch that does not load ends the program with a one-line
// message and a non-zero status.

#include "render/events.hpp"
#include "render/patch_file.hpp"
#include "render/script.hpp"
#include "render/smf.hpp"
#include "render/wav_out.hpp"

#include "rovivev/midi.hpp"
#include "rovivev/synth.hpp"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using kel_render::Timed;
using rovivev::midi::MidiEvent;

constexpr const char* usage =
    "usage: kel_render [patch-file] -o out.wav [--rate R] [--block N] [--seconds S] "
    "[--script file | --midi file.mid]";

struct Options {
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

std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        double x = 0.0;
        if (arg == "-o") {
            auto v = value();
            if (!v)
                return std::nullopt;
            o.out = *v;
        } else if (arg == "--rate") {
            auto v = value();
            if (!v || !number(*v, x) || x < 1000.0 || x > 768000.0) {
                error = "the rate must be 1000 to 768000 hertz";
                return std::nullopt;
            }
            o.rate = x;
        } else if (arg == "--block") {
            auto v = value();
            if (!v || !number(*v, x) || x < 1.0 || x > 65536.0 || x != std::floor(x)) {
                error = "the block must be 1 to 65536 frames";
                return std::nullopt;
            }
            o.block = static_cast<std::size_t>(x);
        } else if (arg == "--seconds") {
            auto v = value();
            if (!v || !number(*v, x) || x < 0.0 || x > 3600.0) {
                error = "the length must be 0 to 3600 seconds";
                return std::nullopt;
            }
            o.seconds = x;
        } else if (arg == "--script") {
            o.script = value();
            if (!o.script)
                return std::nullopt;
        } else if (arg == "--midi") {
            o.midi = value();
            if (!o.midi)
                return std::nullopt;
        } else if (!arg.empty() && arg[0] != '-' && !o.patch) {
            o.patch = arg;
        } else {
            error = "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    if (o.out.empty() || (o.script && o.midi))
        return std::nullopt;
    return o;
}

// A few notes held and released, with the macro dials where the plug-in starts
// them.
std::vector<Timed> default_phrase() {
    std::vector<Timed> events;
    auto dial = [&](std::size_t k, float v) {
        Timed e;
        e.kind = Timed::Kind::dial;
        e.dial = k;
        e.value = v;
        events.push_back(e);
    };
    auto note = [&](double on, double off, std::uint8_t key, float velocity) {
        Timed e;
        e.seconds = on;
        e.event = MidiEvent{MidiEvent::note_on, 0, key, velocity};
        events.push_back(e);
        e.seconds = off;
        e.event = MidiEvent{MidiEvent::note_off, 0, key, 0.0f};
        events.push_back(e);
    };
    dial(0, 0.5f);
    dial(1, 0.3f);
    note(0.0, 0.45, 57, 0.8f);
    note(0.5, 0.95, 60, 0.7f);
    note(1.0, 1.45, 64, 0.7f);
    note(1.5, 2.6, 69, 0.9f);
    kel_render::sort_by_time(events);
    return events;
}

std::optional<std::vector<Timed>> events_of(const Options& o, std::string& error) {
    if (!o.script && !o.midi)
        return default_phrase();
    const std::string& path = o.script ? *o.script : *o.midi;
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
}

void apply(rovivev::Synth& synth, rovivev::midi::MidiIn& in, const Timed& e) {
    if (e.kind == Timed::Kind::dial)
        synth.set_morph(e.dial, e.value);
    else
        in.handle(synth, e.event);
}

int run(int argc, char** argv) {
    std::string error;
    std::optional<Options> options = parse(argc, argv, error);
    if (!options) {
        std::cerr << "kel_render: " << (error.empty() ? usage : error) << '\n';
        return 2;
    }
    const Options& o = *options;

    auto loaded =
        kel_render::load_patch(o.patch ? *o.patch : KEL_FACTORY_PATCHES "/default_voice.json");
    if (!loaded) {
        std::cerr << "kel_render: " << loaded.error() << '\n';
        return 1;
    }
    std::optional<std::vector<Timed>> events = events_of(o, error);
    if (!events) {
        std::cerr << "kel_render: " << error << '\n';
        return 1;
    }

    const float rate = static_cast<float>(o.rate);
    auto built = rovivev::Synth::build(std::move(loaded->patch), 32, o.block, rate);
    if (!built) {
        std::cerr << "kel_render: " << built.error() << '\n';
        return 1;
    }
    rovivev::Synth& synth = *built;
    for (const std::string& w : loaded->warnings)
        std::cerr << "warning: " << w << '\n';
    for (const std::string& w : synth.warnings)
        std::cerr << "warning: " << w << '\n';

    // Long enough for the last release to ring out, unless a length is given.
    const double seconds = o.seconds ? *o.seconds : kel_render::last_time(*events) + 2.0;
    const auto total = static_cast<std::size_t>(std::llround(seconds * o.rate));

    std::vector<float> left(o.block), right(o.block);
    std::vector<float> samples;
    samples.reserve(total * 2);
    rovivev::midi::MidiIn in;
    std::size_t next = 0;
    auto frame_of = [&](const Timed& e) {
        return static_cast<std::size_t>(std::llround(e.seconds * o.rate));
    };
    // Each event takes effect at its own frame: a block is cut where one falls.
    for (std::size_t pos = 0; pos < total;) {
        while (next < events->size() && frame_of((*events)[next]) <= pos)
            apply(synth, in, (*events)[next++]);
        std::size_t n = std::min(o.block, total - pos);
        if (next < events->size())
            n = std::min(n, frame_of((*events)[next]) - pos);
        std::span<float> outs[] = {std::span<float>(left).first(n),
                                   std::span<float>(right).first(n)};
        synth.process_on({}, outs, false, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            samples.push_back(left[i]);
            samples.push_back(right[i]);
        }
        pos += n;
    }

    if (!kel_render::write_file(
            o.out,
            kel_render::float_wav(samples, 2, static_cast<std::uint32_t>(std::llround(o.rate))))) {
        std::cerr << "kel_render: cannot write '" << o.out << "'\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
