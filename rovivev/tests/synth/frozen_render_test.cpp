// Renders frozen copies of the built-in patches and of converted legacy patch
// files (tests/synth/frozen/*.json) and compares them with the samples stored
// beside them, so a change to how the engine evaluates cannot move the sound.
//
// Each reference (*.ref) keeps, per output channel, every `stride`-th sample and
// the plain and absolute sums over windows of `window` frames; a window sum can
// move by at most window x tolerance when every sample stays within tolerance.
//
// Some converted patches leave their master output silent by design (modules
// cabled to no output); for them the module outputs the patch is about are
// recorded instead, each through an output module added for it, one stereo
// render per output, with a knob of the module set first where the patch's own
// value keeps the output still for the whole second. A reference of pure
// silence, or of one value held throughout, is refused: it would guard nothing.
//
// legacy_*.json are small patches made for these renders, for module kinds that
// no kept patch plays.
//
// To write the references again (after a deliberate change of sound), run the
// test with KEL_FREEZE_RENDERS=1.

#include "rovivev/manifest.hpp"
#include "rovivev/synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace rovivev;
namespace fs = std::filesystem;

namespace {

constexpr float rate = 48000.0f;
constexpr std::size_t block = 512;
constexpr std::size_t blocks = 94; // about one second
constexpr std::size_t frames = block * blocks;
constexpr std::size_t stride = 47; // prime, so no short period hides between stored samples
constexpr std::size_t window = 256;
constexpr std::size_t windows = frames / window;
constexpr float tolerance = 1e-5f;

// Module outputs recorded in place of a silent master output: module id, output.
struct Probe {
    std::uint32_t module = 0;
    std::uint64_t port = 0;
    // A knob of the module set for the render: knob, value.
    std::optional<std::pair<std::uint64_t, float>> knob;
};

// The LFOs of the file run at about 0.02 Hz, where the square, the random
// steps and their smoothed forms would hold one value for the whole second:
// each is recorded with its "Rate" at 112 (about 10 Hz in its range).
std::vector<Probe> lfo_modes() {
    std::vector<Probe> out;
    for (std::uint32_t m = 1; m <= 8; ++m)
        out.push_back({m, 0, std::pair<std::uint64_t, float>{0, 112.0f}});
    return out;
}

const std::map<std::string, std::vector<Probe>, std::less<>> probes{
    // Each oscillator with its own waveform and pitch.
    {"pch2_manyOSCA", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}},
    // The oscillator through the amplifier (the other amplifier gets a level of 0).
    {"pch2_test_LevAmp", {{4, 0}}},
    // The main input through two mixers whose inputs are cabled from input to input.
    {"pch2_test_in2in", {{2, 0}, {3, 0}}},
    // Each of the LFO's eight waves.
    {"pch2_test_modes_LfoC", lfo_modes()},
};

// A render whose loudest window adds up to less than this is silence.
constexpr float silence = 1e-3f;
// A render whose kept samples all lie this close together holds one value.
constexpr float still = 1e-3f;

fs::path folder() {
    return fs::path(KEL_REPO_DIR) / "rovivev" / "tests" / "synth" / "frozen";
}

// Both main outputs for one second with three notes held from the start and a
// fourth one played and let go halfway; a slow sine on the main inputs.
std::array<std::vector<float>, 2> render(const patch::Patch& p) {
    auto built = Synth::build(p, 8, block, rate);
    EXPECT_TRUE(built.ok());
    std::array<std::vector<float>, 2> all{std::vector<float>(frames), std::vector<float>(frames)};
    if (!built.ok())
        return all;
    Synth s = std::move(built.value());
    s.set_morph(0, 0.4f);
    for (std::uint8_t key : {48, 55, 64})
        s.start(key, std::nullopt, 0, 0.8f);
    std::array<std::vector<float>, 2> in{std::vector<float>(block), std::vector<float>(block)};
    for (std::size_t b = 0; b < blocks; ++b) {
        if (b == blocks / 4)
            s.start(71, std::nullopt, 0, 0.6f);
        if (b == blocks / 2)
            s.release(NoteRef::by_key(71), std::nullopt, 0.5f);
        for (std::size_t f = 0; f < block; ++f) {
            double t = static_cast<double>(b * block + f) / rate;
            in[0][f] = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 110.0 * t));
            in[1][f] = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * 220.0 * t));
        }
        std::array<std::span<const float>, 2> ins{in[0], in[1]};
        std::array<std::span<float>, 2> outs{std::span<float>(all[0]).subspan(b * block, block),
                                             std::span<float>(all[1]).subspan(b * block, block)};
        s.process_on(ins, outs, false, nullptr);
    }
    return all;
}

struct Reference {
    std::array<std::vector<float>, 2> sparse;
    std::array<std::vector<float>, 2> sums;
    std::array<std::vector<float>, 2> abs_sums;
};

Reference summarise(const std::array<std::vector<float>, 2>& out) {
    Reference r;
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t f = 0; f < frames; f += stride)
            r.sparse[c].push_back(out[c][f]);
        for (std::size_t w = 0; w < windows; ++w) {
            double sum = 0.0, abs_sum = 0.0;
            for (std::size_t f = w * window; f < (w + 1) * window; ++f) {
                sum += out[c][f];
                abs_sum += std::fabs(out[c][f]);
            }
            r.sums[c].push_back(static_cast<float>(sum));
            r.abs_sums[c].push_back(static_cast<float>(abs_sum));
        }
    }
    return r;
}

void write_floats(std::ofstream& o, const std::vector<float>& v) {
    o.write(reinterpret_cast<const char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(float)));
}

bool read_floats(std::ifstream& i, std::vector<float>& v, std::size_t n) {
    v.resize(n);
    i.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(float)));
    return static_cast<std::size_t>(i.gcount()) == n * sizeof(float);
}

void save(const fs::path& p, const std::vector<Reference>& refs) {
    std::ofstream o(p, std::ios::binary);
    for (const Reference& r : refs)
        for (std::size_t c = 0; c < 2; ++c) {
            write_floats(o, r.sparse[c]);
            write_floats(o, r.sums[c]);
            write_floats(o, r.abs_sums[c]);
        }
}

bool load(const fs::path& p, std::vector<Reference>& refs) {
    std::ifstream i(p, std::ios::binary);
    const std::size_t n_sparse = (frames + stride - 1) / stride;
    for (Reference& r : refs)
        for (std::size_t c = 0; c < 2; ++c)
            if (!read_floats(i, r.sparse[c], n_sparse) || !read_floats(i, r.sums[c], windows) ||
                !read_floats(i, r.abs_sums[c], windows))
                return false;
    return i.peek() == std::ifstream::traits_type::eof();
}

// The patch with one more output module in its voice area, fed from `probe` on
// both sides, and the probe's knob set.
patch::Patch tapped(patch::Patch p, const Probe& probe) {
    const spec::Spec* out = manifest::spec("Out2");
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return p;
    if (probe.knob) {
        EXPECT_TRUE(
            p.set_param(p.active_variation, probe.module, probe.knob->first, probe.knob->second))
            << "module " << probe.module << " knob " << probe.knob->first;
    }
    const std::uint32_t tap = p.add_module(*out, patch::Area::voice, 0, 60, "Probe");
    for (std::uint64_t side : {0, 1}) {
        patch::CableSpec c;
        c.from = probe.module;
        c.from_port = probe.port;
        c.to = tap;
        c.to_port = side;
        EXPECT_TRUE(p.connect(c).ok()) << "module " << probe.module << " output " << probe.port;
    }
    return p;
}

// The summaries of what a frozen patch plays: its master output, or one render
// per probe.
std::vector<Reference> summaries(const patch::Patch& p, std::string_view stem) {
    const auto probed = probes.find(stem);
    if (probed == probes.end())
        return {summarise(render(p))};
    std::vector<Reference> out;
    for (const Probe& probe : probed->second)
        out.push_back(summarise(render(tapped(p, probe))));
    return out;
}

bool sounds(const Reference& r) {
    for (const auto& channel : r.abs_sums)
        for (float sum : channel)
            if (sum >= silence)
                return true;
    return false;
}

bool moves(const Reference& r) {
    for (const auto& channel : r.sparse) {
        const auto [low, high] = std::minmax_element(channel.begin(), channel.end());
        if (low != channel.end() && *high - *low >= still)
            return true;
    }
    return false;
}

patch::Patch read_patch(const fs::path& p) {
    std::ifstream file(p);
    std::stringstream text;
    text << file.rdbuf();
    auto read = patch::Patch::from_json(text.str());
    EXPECT_TRUE(read.ok()) << p;
    return read.ok() ? std::move(read).value() : patch::Patch{};
}

// How many values differ by more than `limit`; the first one is reported.
std::size_t mismatches(const std::vector<float>& got, const std::vector<float>& want, float limit,
                       const std::string& what) {
    std::size_t bad = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (std::fabs(got[k] - want[k]) <= limit)
            continue;
        if (bad++ == 0)
            ADD_FAILURE() << what << " [" << k << "]: " << got[k] << " instead of " << want[k];
    }
    return bad;
}

} // namespace

TEST(FrozenRenders, EveryPatchSoundsAsFrozen) {
    const bool freeze = std::getenv("KEL_FREEZE_RENDERS") != nullptr;
    std::size_t checked = 0;
    for (const auto& e : fs::directory_iterator(folder())) {
        if (e.path().extension() != ".json")
            continue;
        const std::string stem = e.path().stem().string();
        SCOPED_TRACE(stem);
        const std::vector<Reference> now = summaries(read_patch(e.path()), stem);
        fs::path ref = fs::path(e.path()).replace_extension(".ref");
        if (freeze) {
            bool guards = true;
            for (std::size_t k = 0; k < now.size(); ++k) {
                if (!sounds(now[k])) {
                    ADD_FAILURE() << stem << " render " << k << " is silence: not frozen";
                    guards = false;
                } else if (!moves(now[k])) {
                    ADD_FAILURE() << stem << " render " << k << " holds one value: not frozen";
                    guards = false;
                }
            }
            if (guards)
                save(ref, now);
            continue;
        }
        std::vector<Reference> want(now.size());
        ASSERT_TRUE(load(ref, want)) << "no complete reference at " << ref;
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_TRUE(sounds(want[k]))
                << stem << " render " << k << ": a reference of silence guards nothing";
            EXPECT_TRUE(moves(want[k]))
                << stem << " render " << k << ": a reference of one held value guards nothing";
            const std::string render_name =
                want.size() == 1 ? stem : stem + " render " + std::to_string(k);
            for (std::size_t c = 0; c < 2; ++c) {
                const std::string ch = render_name + " channel " + std::to_string(c);
                EXPECT_EQ(
                    mismatches(now[k].sparse[c], want[k].sparse[c], tolerance, ch + " sample / 47"),
                    0u);
                EXPECT_EQ(
                    mismatches(now[k].sums[c], want[k].sums[c], window * tolerance, ch + " sum"),
                    0u);
                EXPECT_EQ(mismatches(now[k].abs_sums[c], want[k].abs_sums[c], window * tolerance,
                                     ch + " |sum|"),
                          0u);
            }
        }
        ++checked;
    }
    if (!freeze) {
        EXPECT_GE(checked, 1u);
    }
}
