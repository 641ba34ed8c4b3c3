// Every module kind of the catalogue, at every sample rate the render tool
// accepts, with its knobs at their ends, defaults and a few random settings,
// fed silence, noise, a square, a huge level and a burst of non-numbers: every
// output stays a number, and at ordinary inputs within its family's range.
//
// One table below names the kinds whose range differs from their family's and
// says why. Cases are sharded by rate (and the highest rate by kind), so
// ctest runs them side by side.

#include "built_in/registry.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace spec = rovivev::spec;
using rovivev::Context;

// --- Bounds ----------------------------------------------------------------

// Fed ordinary inputs (silence, noise and a square within -1..1, and the burst
// of non-numbers among the noise), every output stays within its family's
// range: legacy modules clamp their outputs to -1..1; the starter ("custom/")
// family plays audio at about +-1; the volt families play audio at about
// +-5 V and control and gates up to 10 V. Fed +-1000, an output only has to
// stay a number.
constexpr float legacy_range = 1.0f;
constexpr float starter_range = 2.0f;
constexpr float volt_range = 10.0f;

// Kinds whose range at ordinary inputs is not their family's, with the reason
// next to each.
struct Row {
    std::string_view kind;
    float range;
    std::string_view why;
};

const Row rows[] = {
    {"DlySingleB", 1.25f,
     "its four-point interpolated read overshoots a full-scale line by a quarter"},
    {"DelayDual", 1.25f,
     "its four-point interpolated reads overshoot a full-scale line by a quarter"},
    {"DelayQuad", 1.25f,
     "its four-point interpolated reads overshoot a full-scale line by a quarter"},
    {"Out2", 2.0f, "Pad doubles the input, at the patch level of 1"},
    {"Out4", 2.0f, "Pad doubles the input, at the patch level of 1"},
    {"custom/LevAmp", 5.0f, "Gain up to 4 plus the gain input, times the input"},
    {"custom/LevAdd", 3.0f, "the sum of its two inputs and an offset up to 1"},
    {"custom/LevScaler", 5.0f, "the input scaled by up to 4 plus an offset up to 1"},
    {"custom/Mix4", 4.0f, "four inputs at levels up to 1"},
    {"custom/Mix8", 8.0f, "eight inputs at levels up to 1"},
    {"custom/FltLadder", 14.0f, "full resonance rings at ten times the input"},
    {"custom/FltMulti", 12.0f, "its band output at full resonance"},
    {"kel/Atten", 12.0f, "the input times up to 2 plus an offset up to 10 V"},
    {"kel/Noise", 104.0f,
     "Pink is white noise through filters whose gains add up to 69, times 1.5"},
    {"kel/VCA", 1000.0f, "Level 2 with the Exp response is 60 dB over a 1 V input"},
    {"kel/Compressor", 16.0f, "Makeup up to 24 dB over a 1 V input"},
    {"kel/Resonator", 106.0f, "a strike adds 10 V to each of eight modes, which ring"},
    {"kel/Pluck", 36.0f, "a pluck starts at up to 10 V on a ringing string"},
    {"kel/SVF", 38.0f, "above Res 0.95 it oscillates, held by a 25 V limit"},
    {"kel/Ladder", 160.0f, "BP and HP weigh its four 10 V stages by up to 4 and 6 each"},
    {"faust/Notch", 24.0f,
     "steep and widest with its cutoff thrown end to end by FM: up to 18 times"},
    {"native/Kelvane/FreqShift", 20.0f,
     "Feedback up to 0.95 sends the shifted signal round again: up to 20 times the input"},
    {"native/Kelvane/EQ", 256.0f, "a band at +24 dB and Output at +24 dB"},
    {"native/Kelvane/Multiband", 256.0f, "a band's Gain at +24 dB and Output at +24 dB"},
};

float family_range(const spec::Spec& s) {
    for (const Row& r : rows)
        if (r.kind == s.kind)
            return r.range;
    switch (s.scale()) {
    case 0:
        return legacy_range;
    case 2:
        return starter_range;
    default:
        return volt_range;
    }
}

// --- Inputs ------------------------------------------------------------------

enum class Feed { silence, noise, square, huge, non_numbers };
constexpr std::array feeds{Feed::silence, Feed::noise, Feed::square, Feed::huge, Feed::non_numbers};

std::string_view name(Feed f) {
    switch (f) {
    case Feed::silence:
        return "silence";
    case Feed::noise:
        return "noise";
    case Feed::square:
        return "square";
    case Feed::huge:
        return "+-1000";
    case Feed::non_numbers:
        return "NaN/inf burst";
    }
    return "?";
}

// A small fixed-seed generator, the same on every machine.
struct Random {
    std::uint64_t state;
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= u < 1
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    float bipolar() { return 2.0f * unit() - 1.0f; }
};

// Where in the run the burst of non-numbers plays, and how long.
constexpr double burst_start_s = 0.1;
constexpr std::size_t burst_length = 64;

// --- Settings ----------------------------------------------------------------

struct Setting {
    std::string label;
    std::vector<float> knobs; // stored values
    std::vector<std::uint8_t> modes;
};

Setting at_end(const spec::Spec& s, int which) {
    Setting out;
    out.label = which < 0 ? "min" : which > 0 ? "max" : "default";
    for (const spec::ParamSpec& p : s.params)
        out.knobs.push_back(which < 0 ? p.min : which > 0 ? p.max : p.default_);
    for (const spec::ModeSpec& m : s.modes)
        out.modes.push_back(which < 0 ? 0 : which > 0 ? m.limit(255) : m.default_);
    return out;
}

Setting random_setting(const spec::Spec& s, Random& r, int n) {
    Setting out;
    out.label = "random " + std::to_string(n) + " [";
    for (const spec::ParamSpec& p : s.params) {
        float v = p.value_at(r.unit());
        if (p.scaling == spec::Scaling::stepped || !p.choices.empty())
            v = std::round(v);
        out.knobs.push_back(v);
        out.label += std::to_string(v) + " ";
    }
    out.label += "|";
    for (const spec::ModeSpec& m : s.modes) {
        out.modes.push_back(m.count ? static_cast<std::uint8_t>(r.next() % m.count) : 0);
        out.label += " " + std::to_string(out.modes.back());
    }
    out.label += "]";
    return out;
}

// --- One case ----------------------------------------------------------------

// Makes the kind at this rate with the setting, feeds it one second of the
// feed and returns the first fault, if any.
std::optional<std::string> run_case(const spec::Spec& s, float rate, const Setting& setting,
                                    Feed feed, std::uint64_t seed) {
    Context ctx(rate);
    auto made = rovivev::registry::instantiate(s.kind, ctx);
    if (!made)
        return "can't be made";
    rovivev::module::Module& m = *made->module;
    m.seed(static_cast<std::uint32_t>(seed));
    for (std::size_t k = 0; k < s.params.size(); ++k)
        m.set_param(k, s.params[k].to_real(setting.knobs[k]));
    for (std::size_t k = 0; k < s.modes.size(); ++k)
        m.set_mode(k, s.modes[k].limit(setting.modes[k]));
    const std::size_t n_in = m.n_in();
    const std::size_t n_out = m.n_out();
    const bool plugged = feed != Feed::silence;
    {
        std::unique_ptr<bool[]> flags(new bool[std::max<std::size_t>(n_in, 1)]);
        std::fill_n(flags.get(), std::max<std::size_t>(n_in, 1), plugged);
        m.set_connected(std::span<const bool>(flags.get(), n_in));
    }
    std::vector<float> in(std::max<std::size_t>(n_in, 1), 0.0f);
    std::vector<float> out(std::max<std::size_t>(n_out, 1), 0.0f);
    std::array<float, Context::channel_count> frame{};
    // Fed +-1000, outputs only have to stay numbers.
    const float range =
        feed == Feed::huge ? std::numeric_limits<float>::infinity() : family_range(s);
    const bool writes_frame = m.role() == rovivev::module::output;

    Random noise(seed ^ 0x5eedull);
    const std::size_t samples = static_cast<std::size_t>(rate);
    const std::size_t burst_at = static_cast<std::size_t>(burst_start_s * rate);
    // A square of about 110 Hz, whole samples per half period.
    const std::size_t half_period =
        std::max<std::size_t>(1, static_cast<std::size_t>(rate / 220.0f));
    const float non_numbers[3] = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    auto fault = [&](std::size_t t, const char* port_kind, std::size_t port, float v, float limit) {
        std::ostringstream o;
        o << s.kind << " at " << rate << " Hz, " << setting.label << ", " << name(feed) << ": "
          << port_kind << " " << port << " is " << v << " at sample " << t;
        if (std::isfinite(v))
            o << " (range " << limit << ")";
        return o.str();
    };
    auto nop_sink = [](std::span<const std::uint8_t>) {};
    for (std::size_t t = 0; t < samples; ++t) {
        ctx.gate = t < samples / 2 ? 1.0f : 0.0f;
        ctx.velocity = 1.0f;
        bool in_burst = false;
        for (std::size_t i = 0; i < n_in; ++i) {
            float v = 0.0f;
            switch (feed) {
            case Feed::silence:
                v = s.inputs.size() > i ? s.inputs[i].normal : 0.0f;
                break;
            case Feed::noise:
                v = noise.bipolar();
                break;
            case Feed::square:
                v = (t / half_period) % 2 ? -1.0f : 1.0f;
                break;
            case Feed::huge:
                v = 1000.0f * noise.bipolar();
                break;
            case Feed::non_numbers:
                v = noise.bipolar();
                if (t >= burst_at && t < burst_at + burst_length) {
                    v = non_numbers[(t + i) % 3];
                    in_burst = true;
                }
                break;
            }
            in[i] = v;
        }
        m.tick(in, out, ctx);
        m.take_midi(nop_sink);
        ctx.sample_count += 1;
        ctx.beat += static_cast<double>(ctx.dt) * ctx.tempo / 60.0;
        // While the burst plays, a module may pass a non-number straight through.
        if (in_burst)
            continue;
        for (std::size_t o = 0; o < n_out; ++o)
            if (!(std::fabs(out[o]) <= range))
                return fault(t, "output", o, out[o], range);
        if (writes_frame) {
            frame.fill(0.0f);
            m.write_channels(frame);
            for (std::size_t c = 0; c < frame.size(); ++c)
                if (!(std::fabs(frame[c]) <= range))
                    return fault(t, "channel", c, frame[c], range);
        }
    }
    return std::nullopt;
}

// --- The sweep -----------------------------------------------------------------

// At the highest rates a second of audio is long: fewer settings there. Low
// rates put coefficients near half the rate, so they get the most random ones;
// high rates put them near 0, which the minimum settings reach.
struct Plan {
    float rate;
    bool max;    // besides min and default
    int randoms; // random settings
    int shards;  // the rate's kinds split into this many parts
};

constexpr Plan plans[] = {
    {1000.0f, true, 6, 1},    {8000.0f, true, 6, 1},  {44100.0f, true, 3, 1},
    {48000.0f, true, 3, 1},   {96000.0f, true, 1, 2}, {192000.0f, true, 0, 3},
    {768000.0f, false, 0, 6},
};

struct Shard {
    Plan plan;
    int part;
};

std::vector<Shard> shards() {
    std::vector<Shard> v;
    for (const Plan& p : plans)
        for (int part = 0; part < p.shards; ++part)
            v.push_back({p, part});
    return v;
}

void PrintTo(const Shard& s, std::ostream* os) {
    *os << s.plan.rate << " Hz, part " << s.part + 1 << " of " << s.plan.shards;
}

class Sweep : public ::testing::TestWithParam<Shard> {};

TEST_P(Sweep, EveryKindStaysFiniteAndBounded) {
    const auto& registered = built_in::register_all();
    for (const auto& outcome : registered)
        ASSERT_EQ(outcome, std::nullopt) << *outcome;
    const Shard shard = GetParam();
    const auto kinds = rovivev::manifest::all();
    const char* only = std::getenv("KEL_SWEEP_KIND");
    std::size_t cases = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (static_cast<int>(k % static_cast<std::size_t>(shard.plan.shards)) != shard.part)
            continue;
        const spec::Spec& s = *kinds[k];
        if (only && s.kind != only)
            continue;
        Random r(0x5ee9 + k * 7919 + static_cast<std::uint64_t>(shard.plan.rate));
        std::vector<Setting> settings{at_end(s, -1), at_end(s, 0)};
        if (shard.plan.max)
            settings.push_back(at_end(s, 1));
        for (int n = 0; n < shard.plan.randoms; ++n)
            settings.push_back(random_setting(s, r, n));
        // A few faults of a kind are enough to show it.
        int failures = 0;
        for (const Setting& setting : settings)
            for (Feed feed : feeds) {
                ++cases;
                const std::uint64_t seed = r.next();
                if (failures >= 3)
                    continue;
                if (auto f = run_case(s, shard.plan.rate, setting, feed, seed)) {
                    ADD_FAILURE() << *f;
                    ++failures;
                }
            }
    }
    if (!only) {
        EXPECT_GT(cases, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Sweep, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<Shard>& i) {
                             return "Rate" + std::to_string(static_cast<int>(i.param.plan.rate)) +
                                    "Part" + std::to_string(i.param.part);
                         });

} // namespace
