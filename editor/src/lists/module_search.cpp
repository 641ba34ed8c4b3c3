/*
 * Finds the modules that match a typed query among third_party, faust_modules and modules_in, and
 * returns them as one sorted list. Each source hands query.matches the texts a module can be found
 * by, such as its name, kind and group, with extra words from a table for some kinds. The sources
 * are kept apart by kind, but a composite can turn up in two groups and is filtered here. Results
 * point at specs and at composites in the offered span, which must outlive them.
 */
#include "kelplugin/editor/patch/module_search.hpp"

#include "kelplugin/editor/patch/makers.hpp"
#include "kelplugin/editor/patch/order.hpp"

#include <array>
#include <tuple>
#include <utility>

namespace kelplugin::editor::patch {

namespace {

// Extra words by kind, so that a search for reverb can find kel/Plate, whose name doesn't contain
// it. A kind must be spelled exactly as in its spec. The array size has to follow the rows: one
// row too many doesn't compile, and a size too large leaves empty pairs at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 43> words_table = {{
    {"kel/VCO", "oscillator sine triangle saw square pulse"},
    {"kel/Wavetable", "oscillator wave table"},
    {"kel/Noise", "white pink random"},
    {"kel/Pluck", "karplus strong string guitar"},
    {"kel/SVF", "state variable lowpass highpass bandpass notch"},
    {"kel/Ladder", "moog lowpass low-pass transistor"},
    {"kel/Resonator", "modal bell resonant"},
    {"kel/ADSR", "envelope"},
    {"kel/LFO", "modulation low frequency"},
    {"kel/VCA", "amplifier level volume"},
    {"kel/Mixer", "mix sum"},
    {"kel/Atten", "attenuverter offset invert scale"},
    {"kel/Slew", "glide portamento lag smooth"},
    {"kel/S&H", "sample hold track"},
    {"kel/Ring", "ring modulator multiply"},
    {"kel/Compressor", "dynamics limiter"},
    {"kel/Expr", "formula math expression equation"},
    {"kel/Folder", "wavefolder wave folder distortion"},
    {"kel/Quantizer", "scale notes pitch"},
    {"kel/Clock", "tempo bpm"},
    {"kel/Euclid", "euclidean rhythm drum"},
    {"kel/Seq", "sequencer step"},
    {"kel/Turing", "random sequence shift register"},
    {"kel/Bernoulli", "random gate coin chance"},
    {"kel/Logic", "and or xor not gate"},
    {"kel/Delay", "echo"},
    {"kel/Plate", "reverb"},
    {"kel/Chorus", "ensemble"},
    {"kel/Phaser", "phase"},
    {"kel/Out", "output audio"},
    {"kel/Scope", "oscilloscope meter"},
    {"kel/Sampler", "sample player wav file drum kit bank one-shot loop"},
    {"kel/Grains", "granular sampler grain cloud texture stretch wav file"},
    {"kel/Vocoder", "voice robot talk formant bands"},
    {"kel/Switch", "sequential switch step route multiplexer mux"},
    {"kel/ShiftReg", "shift register analog asr canon echo"},
    {"kel/Keys", "keyboard pitch gate trigger velocity note"},
    {"kel/Controls", "mod wheel pitch bend aftertouch pedal sustain"},
    {"kel/In", "input fx send return audio"},
    {"kel/Arp", "arpeggiator arpeggio chord broken keys notes pattern hold latch"},
    {"faust/MoogLP", "moog ladder lowpass low-pass"},
    {"faust/Comb", "comb resonator flanger karplus harmonics chord"},
    {"faust/Notch", "notch band reject band-stop bandstop"},
}};

} // namespace

// Scans the table from the top. A kind that isn't in it gives an empty view, which callers pass on
// to query.matches as it is.
std::string_view search_words(std::string_view kind) {
    for (const auto& [k, words] : words_table)
        if (k == kind)
            return words;
    return {};
}

std::vector<Found> search_modules(const search::Query& query,
                                  std::span<const rovivev::composite::CompositeDef> offered) {
    std::vector<Found> found;

    // The maker's name is both a search text and the detail shown with the result, so typing it
    // can bring up that maker's modules.
    for (const Vendor& maker : third_party())
        for (const KindGroup& group : maker.groups) {
            const std::string_view heading = maker_group_name(group.key);
            for (const Entry& e : group.entries)
                if (query.matches({e.name, e.spec->kind, "Third Party Modules", "compiled",
                                   maker.name, heading, group.key}))
                    found.push_back({e.spec, e.name, maker.name});
        }

    for (const KindGroup& group : faust_modules()) {
        const std::string_view heading = maker_group_name(group.key);
        for (const Entry& e : group.entries)
            if (query.matches({e.name, e.spec->kind, "Faust", search_words(e.spec->kind), heading,
                               group.key}))
                found.push_back({e.spec, e.name, "Faust · " + std::string(heading)});
    }

    for (const Group& group : groups)
        for (Row& row : modules_in(group.key, offered)) {
            if (const auto* def =
                    std::get_if<const rovivev::composite::CompositeDef*>(&row.offer)) {
                // modules_in puts each offered composite under custom, so one with another known
                // category is skipped here and found in that group's turn.
                if (group.key == "custom" && composite_category(**def) != "custom")
                    continue;
                if (query.matches({row.name, "composite", "module made of modules", group.heading,
                                   group.key, ""}))
                    found.push_back({row.offer, std::move(row.name), std::string(group.heading)});
                continue;
            }
            const rovivev::spec::Spec& spec = *std::get<const rovivev::spec::Spec*>(row.offer);
            // The match reads row.name, which the push_back below moves from, so it has to come
            // first.
            if (!query.matches({row.name, spec.kind, search_words(spec.kind), group.heading,
                                group.key, spec.legacy ? "legacy g2" : ""}))
                continue;
            std::string detail =
                spec.legacy ? "Legacy · " + std::string(group.heading) : std::string(group.heading);
            found.push_back({row.offer, std::move(row.name), std::move(detail)});
        }

    // Orders by the query's rank of the title, then current modules before legacy ones, then by
    // title without regard to case. At equal rank a legacy module called Alpha still comes after a
    // current one called Zeta.
    sort_by(found, [&](const Found& f) {
        const auto* spec = std::get_if<const rovivev::spec::Spec*>(&f.offer);
        const bool legacy = spec != nullptr && (*spec)->legacy;
        return std::make_tuple(query.rank(f.title), legacy, kelplugin::text::ascii_lower(f.title));
    });
    return found;
}

} // namespace kelplugin::editor::patch
