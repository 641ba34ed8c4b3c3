// Every factory patch, loaded as shipped and played by the render tool's
// built-in phrase, sounds at a comparable level without clipping; a patch
// played from the keyboard falls silent a few seconds after its last note.

#include "render/patch_file.hpp"
#include "render/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* file;
    bool self_running; // a clock plays it without notes
};

const Case cases[] = {
    {"pwm_lead", false},
    {"seq_acid", true},
    {"euclid_kit", true},
    {"wavetable_drift", true},
    {"logic_bleeps", true},
    {"vocoder_beat", true},
    {"switch_harp", true},
    {"shift_canon", true},
    {"poly_pad", false},
    {"ring_bells", false},
    {"legacy_clock_kelvane_voice", true},
    {"kelvane_seq_legacy_voice", true},
    {"euclid_legacy_drums", true},
    {"legacy_keys_kelvane_voice", false},
};

constexpr double rate = 48000.0;
constexpr std::size_t block = 512;
constexpr double tail_seconds = 3.0; // after the last note, until silence

double decibels(double x) {
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// Interleaved stereo frames [from, to) of the samples.
std::vector<float> frames(const std::vector<float>& samples, double from, double to) {
    const auto at = [&](double s) {
        return std::min(samples.size(), 2 * static_cast<std::size_t>(std::llround(s * rate)));
    };
    return {samples.begin() + static_cast<std::ptrdiff_t>(at(from)),
            samples.begin() + static_cast<std::ptrdiff_t>(at(to))};
}

double rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

double peak(const std::vector<float>& s) {
    double p = 0.0;
    for (float x : s)
        p = std::max(p, static_cast<double>(std::abs(x)));
    return p;
}

// Names the case in test listings.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.file;
}

class FactoryLevels : public ::testing::TestWithParam<Case> {};

TEST_P(FactoryLevels, SoundsInTheLevelWindowWithoutClipping) {
    const Case& c = GetParam();
    auto loaded = kel_render::load_patch(std::string(KEL_FACTORY_PATCHES) + "/" + c.file + ".json");
    ASSERT_TRUE(loaded) << loaded.error();
    auto engine = kel_render::build_engine(std::move(loaded->patch), rate, block);
    ASSERT_TRUE(engine) << engine.error();

    const std::vector<kel_render::Timed> phrase = kel_render::built_in_phrase(false);
    const double last_note = kel_render::last_time(phrase);
    // A keyboard patch sounds while the phrase's notes are held; a self-running
    // one over the render tool's whole default length.
    const double sounding = c.self_running ? kel_render::default_seconds(phrase) : last_note;
    const double silent_from = last_note + tail_seconds;
    const double length = c.self_running ? sounding : silent_from + 0.5;
    const std::vector<float> out = kel_render::play(*engine, phrase, rate, block, length);

    ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
    const std::vector<float> playing = frames(out, 0.0, sounding);
    EXPECT_GE(decibels(rms(playing)), -24.0);
    EXPECT_LE(decibels(rms(playing)), -12.0);
    EXPECT_LT(decibels(peak(out)), -1.0);
    if (!c.self_running) {
        EXPECT_LT(decibels(peak(frames(out, silent_from, length))), -60.0)
            << "still sounding " << tail_seconds << " s after the last note";
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryLevels, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.file);
                         });

} // namespace
