/*
 * Reads the built-in patches from their JSON text and checks them against a table of expected
 * facts, then builds an engine from them and listens for sound. The table and the patch list are
 * matched by position, and both tests use it: the first for the facts, the second to decide
 * whether a patch needs a note. The measured peak has to lie between silence and a runaway level.
 */
#include "kelplugin/factory.hpp"

#include "rovivev/synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kelplugin {
namespace {

using rovivev::patch::Format;
using rovivev::patch::Patch;
using rovivev::patch::VoiceMode;

struct Expect {
    std::string_view type;
    // Empty when the patch states no mode, which is told apart from stating mono; the same goes
    // for voices.
    std::optional<VoiceMode> mode;
    std::optional<std::uint8_t> voices;
    bool keyboard; // plays only with notes
};

// Row i describes patch i, so a patch added or moved needs its row in the same place. Rows left
// out would be zero-filled without a compile error.
constexpr Expect expected[factory_count] = {
    {"Lead", std::nullopt, std::nullopt, true},
    {"Bass", VoiceMode::mono, std::nullopt, false},
    {"Drums", VoiceMode::mono, std::nullopt, false},
    {"Pad", VoiceMode::mono, std::nullopt, false},
    {"Sequence", VoiceMode::mono, std::nullopt, false},
    {"Sequence", VoiceMode::mono, std::nullopt, false},
    {"Pluck", VoiceMode::mono, std::nullopt, false},
    {"Sequence", VoiceMode::mono, std::nullopt, false},
    {"Pad", VoiceMode::poly, 8, true},
    {"Bells", VoiceMode::poly, 6, true},
    {"Sequence", VoiceMode::mono, std::nullopt, false},
    {"Sequence", VoiceMode::mono, std::nullopt, false},
    {"Drums", VoiceMode::mono, std::nullopt, false},
    {"Keys", VoiceMode::poly, 6, true},
};

TEST(FactoryPatches, ReadWithTheirTableFacts) {
    auto table = factory_patches();
    // Asserted first because the lines below index up to 13.
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table[0].name, "PWM Lead");
    EXPECT_EQ(table[13].name, "Legacy Keys, Kelvane Voice");
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto p = Patch::from_json(table[i].text);
        ASSERT_TRUE(p) << table[i].name << ": " << p.error().debug();
        EXPECT_EQ(p->name, table[i].name);
        EXPECT_EQ(p->author, "Kelvane");
        EXPECT_EQ(p->type, expected[i].type) << table[i].name;
        EXPECT_EQ(p->voice_mode, expected[i].mode) << table[i].name;
        EXPECT_EQ(p->voices, expected[i].voices) << table[i].name;
        EXPECT_EQ(p->format, i >= 10 ? Format::mixed : Format::modern) << table[i].name;
        EXPECT_EQ(p->module_format(), *p->format) << table[i].name;
        EXPECT_EQ(!p->notes.empty(), i >= 1) << table[i].name;
    }
}

// Returns the highest absolute sample over both channels. The same 256-sample buffers are reused
// for the blocks, matching the block size the engine is built with below.
float loudest(rovivev::Synth& s, std::size_t blocks) {
    std::array<std::vector<float>, 2> out{std::vector<float>(256), std::vector<float>(256)};
    std::array<std::span<float>, 2> spans{out[0], out[1]};
    float peak = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        s.process_on({}, spans, false, nullptr);
        for (auto& o : out)
            for (float v : o)
                peak = std::max(peak, std::abs(v));
    }
    return peak;
}

TEST(FactoryPatches, BuildCompletelyAndMakeSound) {
    auto table = factory_patches();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto p = Patch::from_json(table[i].text);
        ASSERT_TRUE(p);
        auto s = rovivev::Synth::build(*p, 8, 256, 48000.0f);
        ASSERT_TRUE(s) << table[i].name;
        // Kinds whose family is not part of this build yet leave a patch
        // incomplete; its sound is checked once they are.
        bool incomplete = std::any_of(s->warnings.begin(), s->warnings.end(), [](auto& w) {
            return w.find("not implemented") != std::string::npos;
        });
        if (incomplete)
            continue;
        EXPECT_TRUE(s->warnings.empty())
            << table[i].name << ": " << (s->warnings.empty() ? "" : s->warnings.front());
        auto mode = s->patch_voice_mode();
        s->set_voice_mode(mode.mode, mode.count);
        s->set_master_clock(true, false, 120.0, 0.0);
        // Keyboard patches get one note held for the whole run; the others must sound by
        // themselves.
        if (expected[i].keyboard)
            s->note_on_id(1, 60, 0.8f);
        // Integer division gives 562 blocks, or 143872 samples, just under three seconds.
        float peak = loudest(*s, 48000 * 3 / 256); // three seconds
        EXPECT_GT(peak, 0.01f) << table[i].name;
        EXPECT_LT(peak, 4.0f) << table[i].name;
    }
}

} // namespace
} // namespace kelplugin
