/*
 * Runs each built-in module's filler on an empty table and then uses the module through the
 * resulting function pointers alone: ABI number, spec text, and an instance created, asked for its
 * state and freed.
 */
#include "built_in/doppler.hpp"
#include "built_in/drive.hpp"
#include "built_in/freqshift.hpp"
#include "built_in/function.hpp"
#include "built_in/pingpong.hpp"
#include "built_in/pitchdelay.hpp"
#include "built_in/reversedelay.hpp"
#include "built_in/reversereverb.hpp"
#include "built_in/rotary.hpp"
#include "built_in/tape.hpp"
#include "built_in/throughzero.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Filler {
    const char* kind;
    // noexcept is part of the pointer type, so a filler declared without it does not compile here.
    kelvane_built_in_table& (*fill)(kelvane_built_in_table&) noexcept;
};

TEST(BuiltIn, EachFillerGivesItsEntryPointsAndKind) {
    const Filler fillers[] = {
        {"native/Kelvane/Function", &function::kelvane_built_in},
        {"native/Kelvane/ThroughZero", &throughzero::kelvane_built_in},
        {"native/Kelvane/FreqShift", &freqshift::kelvane_built_in},
        {"native/Kelvane/Drive", &drive::kelvane_built_in},
        {"native/Kelvane/Rotary", &rotary::kelvane_built_in},
        {"native/Kelvane/Tape", &tape::kelvane_built_in},
        {"native/Kelvane/Doppler", &doppler::kelvane_built_in},
        {"native/Kelvane/ReverseDelay", &reversedelay::kelvane_built_in},
        {"native/Kelvane/ReverseReverb", &reversereverb::kelvane_built_in},
        {"native/Kelvane/PitchDelay", &pitchdelay::kelvane_built_in},
        {"native/Kelvane/PingPong", &pingpong::kelvane_built_in},
    };
    for (const Filler& f : fillers) {
        kelvane_built_in_table table{};
        f.fill(table);
        // Stops the test before a null spec pointer is called below.
        ASSERT_NE(table.spec, nullptr) << f.kind;
        EXPECT_EQ(table.abi(), 1u);
        const std::string spec = table.spec();
        // The quotes make the whole kind match; without them a longer kind that merely starts the
        // same would pass.
        EXPECT_NE(spec.find(std::string("\"") + f.kind + "\""), std::string::npos) << spec;
        EXPECT_EQ(table.panel, nullptr);
        void* instance = table.new_instance(48000);
        // A failed creation ends the test here, so get_state and free_instance do not receive
        // null.
        ASSERT_NE(instance, nullptr) << f.kind;
        EXPECT_EQ(table.get_state(instance), nullptr);
        table.free_instance(instance);
    }
}

} // namespace
