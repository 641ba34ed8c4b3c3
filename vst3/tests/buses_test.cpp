// The audio buses as a VST3 host sees and takes them: "Input" and "Main" are
// the main buses, active by default, and a host that takes just those, one
// stereo bus each way, hears the plug-in; one that turns on all four outputs
// gets a module's sound on its own output.
#include <juce_audio_processors/juce_audio_processors.h>

#include "kel_testing/wait.hpp"
#include "param_changes.hpp"
#include "raw_processing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace kel_vst3_test;

std::string text(const String128 s) {
    return juce::String(juce::CharPointer_UTF16(
                            reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(s)))
        .toStdString();
}

TEST_F(Direct, TheBusesAHostSees) {
    struct Want {
        BusDirection dir;
        const char* name;
        BusType type;
        bool active; // by default
    };
    const Want want[] = {
        {kInput, "Input", kMain, true},  {kInput, "Sidechain", kAux, false},
        {kOutput, "Main", kMain, true},  {kOutput, "Out 2", kAux, false},
        {kOutput, "Out 3", kAux, false}, {kOutput, "Out 4", kAux, false},
    };
    int32 index[2] = {0, 0};
    for (const Want& w : want) {
        BusInfo info{};
        ASSERT_EQ(component->getBusInfo(kAudio, w.dir, index[w.dir]++, info), kResultTrue)
            << w.name;
        EXPECT_EQ(text(info.name), w.name);
        EXPECT_EQ(info.busType, w.type) << w.name;
        EXPECT_EQ((info.flags & BusInfo::kDefaultActive) != 0, w.active) << w.name;
        EXPECT_EQ(info.channelCount, 2) << w.name;
    }
    EXPECT_EQ(component->getBusCount(kAudio, kInput), index[kInput]);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), index[kOutput]);
}

// An effects patch: the host's input `source` ("Main In" 1, "Side In" 2)
// through the effects area to the output `dest` ("Main" 0, "Out 2" 2 …),
// its level and clipping off.
std::string through(int source, int dest) {
    return R"({"name":"Through","modules":[)"
           R"({"kind":"kel/In","id":1,"area":"fx","params":[1,)" +
           std::to_string(source) + R"(]},{"kind":"kel/Out","id":2,"area":"fx","params":[)" +
           std::to_string(dest) +
           R"(,1,1]}],"cables":[{"from":1,"from_port":0,"to":2,"to_port":0},)"
           R"({"from":1,"from_port":1,"to":2,"to_port":1}]})";
}

struct Takes {
    const char* what;
    // The host turns on the buses the plug-in marks active by default
    // ("Input" and "Main"), else those listed.
    bool defaults;
    std::set<int32> inputs;  // on; a sine plays into the last
    std::set<int32> outputs; // on; the host hands over the buses up to the last one
    std::optional<int> dest; // the effects patch's output; none: the default patch, played
    bool separate;           // "Separate outputs"
    int32 heard;             // the output that sounds; the others that are on are silent
};

void PrintTo(const Takes& t, std::ostream* os) {
    *os << t.what;
}

struct HostTakes : Direct, ::testing::WithParamInterface<Takes> {};

TEST_P(HostTakes, BusesAndHearsThePlugin) {
    const Takes& t = GetParam();
    const int32 sine_bus = *t.inputs.rbegin();
    if (t.dest) {
        ASSERT_TRUE(
            give_session(*component, record_of(through(1 + sine_bus, *t.dest), "/p/Through.json")));
    }
    activate_buses(*component, [&](BusDirection dir, int32 index, const BusInfo& info) {
        return t.defaults ? (info.flags & BusInfo::kDefaultActive) != 0
                          : (dir == kInput ? t.inputs : t.outputs).contains(index);
    });
    FUnknownPtr<IAudioProcessor> audio(component);
    ASSERT_TRUE(audio);
    start(*component, *audio, kRealtime, 256);

    Block block(sine_bus + 1, *t.outputs.rbegin() + 1, 256, kRealtime);
    double phase = 0.0;
    kel_vst3_testing::Changes separate;
    separate.queues.emplace_back(9, std::vector<std::pair<int32, ParamValue>>{{0, 1.0}});
    if (t.separate)
        block.data.inputParameterChanges = &separate;
    const auto play = [&] {
        // A sine at half scale.
        for (std::size_t i = 0; i < 256; ++i, phase += 2.0 * std::numbers::pi * 440.0 / 48000.0)
            block.channel(true, sine_bus, 0)[i] = block.channel(true, sine_bus, 1)[i] =
                0.5f * static_cast<float>(std::sin(phase));
        block.events.events.clear();
        if (!t.dest)
            block.events.note_on(60, 0);
        block.fill_outputs(1.0f); // what the plug-in leaves unwritten shows
        ASSERT_EQ(audio->process(block.data), kResultTrue);
    };
    // The first engine comes from the worker after its module scan, the
    // session's engine after it.
    ASSERT_TRUE(kel_testing::wait_until([&] {
        play();
        return block.peak(t.heard) > 0.05f;
    })) << "the plug-in is silent";
    for (int n = 0; n < 20; ++n) {
        play();
        EXPECT_GT(block.peak(t.heard), 0.05f) << "block " << n;
        if (t.dest) {
            EXPECT_LT(block.peak(t.heard), 0.55f) << "block " << n << ": louder than the input";
        }
        for (int32 b : t.outputs)
            if (b != t.heard) {
                EXPECT_EQ(block.peak(b), 0.0f) << "output " << b << ", block " << n;
            }
    }
    EXPECT_EQ(audio->setProcessing(false), kResultTrue);
    EXPECT_EQ(component->setActive(false), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(
    DefaultOrMore, HostTakes,
    ::testing::Values(
        Takes{"the default buses and the default patch", true, {0}, {0}, std::nullopt, false, 0},
        Takes{"the default buses and an effects patch", true, {0}, {0}, 0, false, 0},
        // With "Main" alone, every pair plays there.
        Takes{"the default buses and a module on Out 2", true, {0}, {0}, 2, true, 0},
        Takes{"all four outputs and the default patch",
              false,
              {0},
              {0, 1, 2, 3},
              std::nullopt,
              false,
              0},
        Takes{"all four outputs and a module on Out 2", false, {0}, {0, 1, 2, 3}, 2, true, 1},
        Takes{"Main and Out 3 and a module on Out 3", false, {0}, {0, 2}, 3, true, 2},
        Takes{"the side-chain alone into an effects patch", false, {1}, {0}, 0, false, 0}));

} // namespace
