// Loads the built VST3 bundle the way a host does and checks what a host sees:
// identity, parameters, buses, latency, sound, saved state and its import.
#include "kel_testing/alloc_trap.hpp"
#include "kel_testing/children.hpp"
#include "kel_testing/quitting.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/tone_wav.hpp"
#include "kel_testing/wait.hpp"
#include "param_changes.hpp"
#include "test_sessions.hpp"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "vst3_interfaces.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using kel_vst3_test::byte_list;
using kel_vst3_test::envelope;
using kel_vst3_test::faust_installed;
using Steinberg::Vst::IComponent;

struct Host : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::VST3PluginFormat format;

    juce::PluginDescription describe() {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, KEL_BUNDLE);
        EXPECT_EQ(types.size(), 1);
        return types.isEmpty() ? juce::PluginDescription{} : *types[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load(double rate = 48000.0, int block = 512) {
        juce::String error;
        auto p = format.createInstanceFromDescription(describe(), rate, block, error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    static juce::AudioProcessorParameter* param(juce::AudioPluginInstance& p, std::uint32_t id) {
        for (auto* q : p.getParameters())
            if (auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*>(q))
                if (h->getParameterID() == juce::String(id))
                    return q;
        return nullptr;
    }

    static IComponent* component(juce::AudioPluginInstance& p) {
        struct V final : juce::ExtensionsVisitor {
            void visitVST3Client(const VST3Client& c) override { comp = c.getIComponentPtr(); }
            IComponent* comp = nullptr;
        } v;
        p.getExtensions(v);
        return v.comp;
    }

    // The name of the one program, as a host reads it from the plug-in's program list.
    static juce::String program_name(juce::AudioPluginInstance& p) {
        Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units(component(p));
        Steinberg::Vst::ProgramListInfo list{};
        Steinberg::Vst::String128 name{};
        if (!units || units->getProgramListCount() != 1 ||
            units->getProgramListInfo(0, list) != Steinberg::kResultTrue ||
            list.programCount != 1 ||
            units->getProgramName(list.id, 0, name) != Steinberg::kResultTrue)
            return "(no program)";
        return juce::String(juce::CharPointer_UTF16(
            reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)));
    }

    static std::vector<std::uint8_t> save(juce::AudioPluginInstance& p) {
        Steinberg::MemoryStream stream;
        EXPECT_EQ(component(p)->getState(&stream), Steinberg::kResultOk);
        auto* data = reinterpret_cast<const std::uint8_t*>(stream.getData());
        return {data, data + stream.getSize()};
    }

    static bool restore(juce::AudioPluginInstance& p, const std::vector<std::uint8_t>& blob) {
        Steinberg::MemoryStream stream;
        Steinberg::int32 written = 0;
        stream.write(const_cast<std::uint8_t*>(blob.data()),
                     static_cast<Steinberg::int32>(blob.size()), &written);
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        return component(p)->setState(&stream) == Steinberg::kResultOk;
    }

    // The hash that ties saved dials to a patch text (64-bit FNV-1a).
    static std::uint64_t text_hash(const std::string& text) {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
        return hash;
    }

    // Runs blocks (and the message loop) until `done` or the shared deadline has passed.
    template <class F>
    static bool play_until(juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer,
                           F&& done) {
        juce::MidiBuffer midi;
        return kel_testing::wait_until(
            [&] {
                midi.clear();
                p.processBlock(buffer, midi);
                return done();
            },
            [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(5); });
    }

    // A parameter's plain value as the plug-in saves it in its envelope.
    static double saved_plain(juce::AudioPluginInstance& p, std::uint32_t id) {
        auto blob = save(p);
        std::uint32_t n = 0;
        std::memcpy(&n, blob.data() + 16, 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t pid = 0;
            double v = 0;
            std::memcpy(&pid, blob.data() + 20 + 12 * i, 4);
            std::memcpy(&v, blob.data() + 24 + 12 * i, 8);
            if (pid == id)
                return v;
        }
        return std::nan("");
    }

    // One block as a host hands it to the plug-in's audio processor, all six
    // buses stereo, without JUCE's hosting in between.
    struct DirectBlock {
        explicit DirectBlock(int frames)
            : channels(12, std::vector<float>(static_cast<std::size_t>(frames), 0.0f)) {
            using namespace Steinberg::Vst;
            for (std::size_t c = 0; c < channels.size(); ++c)
                ptrs[c] = channels[c].data();
            for (std::size_t b = 0; b < ins.size() + outs.size(); ++b) {
                AudioBusBuffers& bus = b < ins.size() ? ins[b] : outs[b - ins.size()];
                bus.numChannels = 2;
                bus.channelBuffers32 = ptrs.data() + 2 * b;
            }
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = frames;
            data.numInputs = static_cast<Steinberg::int32>(ins.size());
            data.numOutputs = static_cast<Steinberg::int32>(outs.size());
            data.inputs = ins.data();
            data.outputs = outs.data();
        }
        void clear() {
            for (auto& c : channels)
                std::fill(c.begin(), c.end(), 0.0f);
        }
        // The main output's left channel.
        const std::vector<float>& left() const { return channels[4]; }

        std::vector<std::vector<float>> channels;
        std::array<float*, 12> ptrs{};
        std::array<Steinberg::Vst::AudioBusBuffers, 2> ins{};
        std::array<Steinberg::Vst::AudioBusBuffers, 4> outs{};
        Steinberg::Vst::ProcessData data;
    };

    // Plays blocks, a note-on in each, until the plug-in sounds (its first
    // engine comes from the worker after the module scan).
    static bool sound_a_note(juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer) {
        juce::MidiBuffer midi;
        return kel_testing::wait_until(
            [&] {
                midi.clear();
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
                buffer.clear();
                p.processBlock(buffer, midi);
                return peak(buffer) > 0.01f;
            },
            [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); });
    }

    static float peak(const juce::AudioBuffer<float>& b) {
        float m = 0;
        for (int c = 0; c < 2; ++c)
            m = std::max(m, b.getMagnitude(c, 0, b.getNumSamples()));
        return m;
    }
};

TEST_F(Host, Identity) {
    auto d = describe();
    EXPECT_EQ(d.name, "Kelvane Rivirav");
    EXPECT_EQ(d.manufacturerName, "Kelvane");
    EXPECT_EQ(d.version, "1.2.0");
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_TRUE(d.isInstrument);
}

TEST_F(Host, TheTwentySixParameters) {
    auto p = load();
    ASSERT_TRUE(p);
    struct Want {
        std::uint32_t id;
        const char* name;
        double def;
        int steps;
        const char* text; // of the default
    };
    const Want want[] = {
        {1, "Output", 30.0 / 36.0, 0, "0.0 dB"},
        {2, "MPE", 0, 1, "Off"},
        {3, "Variation", 0, 7, "1"},
        {4, "Run", 1, 1, "On"},
        {5, "Tempo", 90.0 / 270.0, 270, "120"},
        {6, "Sync to DAW", 1, 1, "On"},
        {7, "All clocks on master", 0, 1, "Off"},
        {8, "Engine at 96 kHz", 1, 1, "On"},
        {9, "Separate outputs", 0, 1, "Off"},
        {10, "Use several cores", 1, 1, "On"},
        {101, "Macro 1", 0.5, 0, "0.50"},
        {102, "Macro 2", 0.3, 0, "0.30"},
        {103, "Macro 3", 0, 0, "0.00"},
        {116, "Macro 16", 0, 0, "0.00"},
    };
    int ours = 0;
    for (auto* q : p->getParameters()) {
        auto id = dynamic_cast<juce::HostedAudioProcessorParameter*>(q)->getParameterID();
        auto v = static_cast<std::uint32_t>(id.getLargeIntValue());
        ours += (v >= 1 && v <= 10) || (v >= 101 && v <= 116);
    }
    EXPECT_EQ(ours, 26);
    for (const Want& w : want) {
        auto* q = param(*p, w.id);
        ASSERT_NE(q, nullptr) << w.id;
        EXPECT_EQ(q->getName(100), w.name);
        EXPECT_NEAR(q->getDefaultValue(), w.def, 1e-6) << w.name;
        EXPECT_NEAR(q->getValue(), w.def, 1e-6) << w.name;
        if (w.steps == 0)
            EXPECT_FALSE(q->isDiscrete()) << w.name;
        else
            EXPECT_EQ(q->getNumSteps() - 1, w.steps) << w.name;
        if (w.text != nullptr) {
            EXPECT_EQ(q->getText(q->getValue(), 100), w.text) << w.name;
        }
        EXPECT_TRUE(q->isAutomatable());
    }
    EXPECT_EQ(param(*p, 1)->getLabel(), "dB");
    EXPECT_EQ(param(*p, 1)->getText(0.75f, 100), "-3.0 dB");
    EXPECT_EQ(param(*p, 1)->getText(1.0f / 3.0f, 100), "-18.0 dB");
    EXPECT_EQ(param(*p, 3)->getText(0.5f, 100), "5");
}

TEST_F(Host, BusLayoutsAndLatency) {
    auto p = load();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->getBusCount(true), 2);
    ASSERT_EQ(p->getBusCount(false), 4);
    EXPECT_EQ(p->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p->getBus(true, 1)->getName(), "Sidechain");
    const char* outs[] = {"Main", "Out 2", "Out 3", "Out 4"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p->getBus(false, i)->getName(), outs[i]);
    // "Input" and "Main" are on by default; the host turns on the others.
    EXPECT_EQ(p->getTotalNumInputChannels(), 2);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE(p->enableAllBuses());
    EXPECT_EQ(p->getTotalNumInputChannels(), 4);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 8);

    auto layout = p->getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::disabled();
    layout.inputBuses.getReference(1) = juce::AudioChannelSet::disabled();
    for (int i = 1; i < 4; ++i)
        layout.outputBuses.getReference(i) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE(p->setBusesLayout(layout));
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p->getTotalNumInputChannels(), 0);

    auto odd = p->getBusesLayout();
    odd.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(p->checkBusesLayoutSupported(odd));

    p->prepareToPlay(48000.0, 512);
    EXPECT_EQ(p->getLatencySamples(), 31);
    EXPECT_EQ(p->getTailLengthSeconds(), 0.0);
    p->releaseResources();
}

TEST_F(Host, EveryBuiltInNativeModulePlays) {
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("kel_host_log_" + std::to_string(::getpid()) + ".txt"))
                                .string();
    std::filesystem::remove(log);
    ::setenv("KELVANE_LOG_FILE", log.c_str(), 1);
    {
        auto p = load();
        ASSERT_TRUE(p);
        p->prepareToPlay(48000.0, 512);
        p->releaseResources();
    }
    ::unsetenv("KELVANE_LOG_FILE");
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(log);
    EXPECT_EQ(text.find("doesn't play"), std::string::npos) << text;
}

TEST_F(Host, ANoteSoundsAndItsReleaseDecays) {
    auto p = load();
    ASSERT_TRUE(p);
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(8, 512);
    juce::MidiBuffer midi;
    // The first engine arrives from the worker thread after its module scan;
    // once it is handed over, the saved state carries its play record.
    ASSERT_TRUE(play_until(*p, buffer, [&] {
        auto saved = save(*p);
        return std::string(saved.begin(), saved.end()).find(R"("play":null)") == std::string::npos;
    }));
    // Its fade in.
    for (int i = 0; i < 10; ++i) {
        midi.clear();
        p->processBlock(buffer, midi);
    }

    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 10);
    buffer.clear();
    p->processBlock(buffer, midi);
    float loud = 0;
    for (int i = 0; i < 40; ++i) {
        midi.clear();
        buffer.clear();
        EXPECT_NO_HEAP(p->processBlock(buffer, midi));
        loud = std::max(loud, peak(buffer));
    }
    EXPECT_GT(loud, 0.01f);

    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    p->processBlock(buffer, midi);
    float last = 0;
    for (int i = 0; i < 200; ++i) {
        midi.clear();
        buffer.clear();
        p->processBlock(buffer, midi);
        last = peak(buffer);
    }
    EXPECT_LT(last, loud * 0.01f);
    p->releaseResources();
}

// The main output's left side over the last 0.2 s: its pitch, counted from
// its zero crossings, and its peak.
struct Heard {
    std::vector<float> recent;
    double hertz() const {
        std::size_t crossings = 0;
        for (std::size_t i = 1; i < recent.size(); ++i)
            crossings += (recent[i - 1] < 0.0f) != (recent[i] < 0.0f);
        return static_cast<double>(crossings) / 2.0 / 0.2;
    }
    float peak() const {
        float m = 0.0f;
        for (float v : recent)
            m = std::max(m, std::abs(v));
        return m;
    }
    // Whether a steady tone near `want` hertz sounds.
    bool tone(double want) const { return peak() > 0.01f && std::abs(hertz() - want) < want * 0.1; }
    void take(const juce::AudioBuffer<float>& b) {
        const float* left = b.getReadPointer(0);
        recent.insert(recent.end(), left, left + b.getNumSamples());
        if (recent.size() > 9600)
            recent.erase(recent.begin(), recent.end() - 9600);
    }
};

// A session whose patch loops a sample of the data folder's samples/ while a
// key is held: the plug-in finds the folder itself, and a file rewritten while
// it plays sounds anew once the worker has rebuilt the engine.
TEST_F(Host, ASamplerPlaysTheDataFoldersSampleAndItsNewSoundOnceRewritten) {
    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    const std::filesystem::path kick = data.path() / "samples" / "Kick.wav";
    ASSERT_TRUE(kel_testing::write_tone(kick, {.hertz = 150, .amplitude = 0.3}));
    // Sample 1, KBT on, the whole sample, Loop.
    const std::string patch =
        R"({"name":"Kick","modules":[{"kind":"kel/Sampler","id":1,"file":"Kick.wav",)"
        R"("params":[0,0,0,1,0,1,2]},{"kind":"kel/Out","id":2}],"cables":[)"
        R"({"from":1,"from_port":0,"to":2,"to_port":0},)"
        R"({"from":1,"from_port":1,"to":2,"to_port":1}]})";
    std::vector<std::uint8_t> blob;
    {
        auto source = load();
        ASSERT_TRUE(source);
        blob = envelope(save(*source),
                        R"({"patch":{"path":"/p/Kick.json","bytes":[)" + byte_list(patch) + "]}}");
    }
    auto p = load();
    ASSERT_TRUE(p);
    ASSERT_TRUE(restore(*p, blob));
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(8, 512);
    ASSERT_TRUE(play_until(*p, buffer, [&] { return program_name(*p) == "Kick"; }));
    // The key goes down once and stays: a held note carries into each new engine.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
    p->processBlock(buffer, midi);
    Heard heard;
    ASSERT_TRUE(play_until(*p, buffer,
                           [&] {
                               heard.take(buffer);
                               return heard.tone(150.0);
                           }))
        << "heard " << heard.hertz() << " Hz at " << heard.peak();

    // Another length, so that it differs whatever the clock's grain.
    ASSERT_TRUE(kel_testing::write_tone(kick, {.hertz = 600, .amplitude = 0.3, .seconds = 1.5}));
    EXPECT_TRUE(play_until(*p, buffer,
                           [&] {
                               heard.take(buffer);
                               return heard.tone(600.0);
                           }))
        << "heard " << heard.hertz() << " Hz at " << heard.peak();
    p->releaseResources();
}

// Two instances in one host, prepared apart (their workers look for changed
// files at other moments), each with a key held on a patch that plays one
// file: a sample of the data folder through a Sampler, or a user wavetable of
// the modules folder through a Wavetable. The file is rewritten, or appears,
// while both play: both play the new sound, whichever instance saw it first
// and reloaded it for the process.
TEST_F(Host, EveryInstanceHearsAFileThatChangesWhileItPlays) {
    using kel_testing::Tone;
    const std::string sampler =
        R"({"name":"Kick","modules":[{"kind":"kel/Sampler","id":1,"file":"Kick.wav",)"
        R"("params":[0,0,0,1,0,1,2]},{"kind":"kel/Out","id":2}],"cables":[)"
        R"({"from":1,"from_port":0,"to":2,"to_port":0},)"
        R"({"from":1,"from_port":1,"to":2,"to_port":1}]})";
    // KBT on, the table "File", its first frame.
    const std::string wavetable =
        R"({"name":"Kick","modules":[{"kind":"kel/Wavetable","id":1,"file":"Kick.wav",)"
        R"("params":[0,0,1,1,9,0,1,0]},{"kind":"kel/Out","id":2}],"cables":[)"
        R"({"from":1,"from_port":0,"to":2,"to_port":0},)"
        R"({"from":1,"from_port":0,"to":2,"to_port":1}]})";
    // A table file of 2048 samples a frame: one sine cycle (the key's 261.6 Hz),
    // then four (two octaves above) in two frames, so that the file differs
    // whatever the clock's grain.
    const Tone one_cycle{.hertz = 1, .amplitude = 0.5, .seconds = 1, .rate = 2048};
    const Tone four_cycles{.hertz = 4, .amplitude = 0.5, .seconds = 2, .rate = 2048};
    struct Case {
        const char* what;
        const char* folder;
        const std::string& patch;
        std::optional<Tone> before; // none: the file appears while they play
        double before_hz;
        Tone after;
        double after_hz;
    };
    const Case cases[] = {
        {"a rewritten sample", "samples", sampler, Tone{.hertz = 150, .amplitude = 0.3}, 150.0,
         Tone{.hertz = 600, .amplitude = 0.3, .seconds = 1.5}, 600.0},
        {"an added sample", "samples", sampler, std::nullopt, 0.0,
         Tone{.hertz = 600, .amplitude = 0.3}, 600.0},
        {"a rewritten wavetable", "modules", wavetable, one_cycle, 261.6, four_cycles, 1046.5},
        {"an added wavetable", "modules", wavetable, std::nullopt, 0.0, four_cycles, 1046.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kel_test::TempDir data;
        kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
        const std::filesystem::path file = data.path() / c.folder / "Kick.wav";
        if (c.before)
            ASSERT_TRUE(kel_testing::write_tone(file, *c.before));
        else
            std::filesystem::create_directories(file.parent_path());
        std::vector<std::uint8_t> blob;
        {
            auto source = load();
            ASSERT_TRUE(source);
            blob = envelope(save(*source), kel_vst3_test::record_of(c.patch, "/p/Kick.json"));
        }

        struct Playing {
            std::unique_ptr<juce::AudioPluginInstance> p;
            juce::AudioBuffer<float> buffer{8, 512};
            Heard heard;
            void block() {
                juce::MidiBuffer none;
                buffer.clear();
                p->processBlock(buffer, none);
                heard.take(buffer);
            }
        };
        std::array<Playing, 2> two;
        // Plays every instance started so far, a block each, until `done`.
        auto run_until = [&](std::size_t started, auto&& done) {
            return kel_testing::wait_until(
                [&] {
                    for (std::size_t i = 0; i < started; ++i)
                        two[i].block();
                    return done();
                },
                [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); });
        };
        auto sounds = [&](const Playing& one) {
            return c.before ? one.heard.tone(c.before_hz) : one.heard.peak() < 1e-4f;
        };
        for (std::size_t i = 0; i < two.size(); ++i) {
            if (i > 0) {
                // Half a second after the first, as a musician adds a second track.
                const auto later =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                ASSERT_TRUE(
                    run_until(i, [&] { return std::chrono::steady_clock::now() >= later; }));
            }
            Playing& one = two[i];
            one.p = load();
            ASSERT_TRUE(one.p);
            ASSERT_TRUE(restore(*one.p, blob));
            one.p->prepareToPlay(48000.0, 512);
            ASSERT_TRUE(run_until(i + 1, [&] { return program_name(*one.p) == "Kick"; }));
            // The key goes down once and stays: a held note carries into each new engine.
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
            one.p->processBlock(one.buffer, midi);
            one.heard.recent.clear();
            ASSERT_TRUE(
                run_until(i + 1, [&] { return one.heard.recent.size() >= 9600 && sounds(one); }))
                << "instance " << i << " heard " << one.heard.hertz() << " Hz at "
                << one.heard.peak();
        }

        ASSERT_TRUE(kel_testing::write_tone(file, c.after));
        EXPECT_TRUE(run_until(
            2, [&] { return two[0].heard.tone(c.after_hz) && two[1].heard.tone(c.after_hz); }))
            << "heard " << two[0].heard.hertz() << " Hz at " << two[0].heard.peak() << " and "
            << two[1].heard.hertz() << " Hz at " << two[1].heard.peak();
        for (Playing& one : two)
            one.p->releaseResources();
    }
}

// From the very first block on, through the first engine's arrival from the
// worker thread and its adoption, the audio thread neither allocates nor frees.
// The blocks go straight to the plug-in's audio processor, so that the test
// host's own first-use allocations stay out of the count.
TEST_F(Host, NoHeapFromTheFirstBlock) {
    using namespace Steinberg::Vst;
    auto p = load();
    ASSERT_TRUE(p);
    p->prepareToPlay(48000.0, 512);
    Steinberg::FUnknownPtr<IAudioProcessor> audio(component(*p));
    ASSERT_TRUE(audio);
    DirectBlock block(512);
    int blocks = 0;
    auto run_block = [&] {
        block.clear();
        std::size_t calls = kel_testing::heap_calls_during(
            [&] { EXPECT_EQ(audio->process(block.data), Steinberg::kResultOk); });
        EXPECT_EQ(calls, 0u) << "block " << blocks;
        ++blocks;
    };
    auto handed_over = [&] {
        auto saved = save(*p);
        return std::string(saved.begin(), saved.end()).find(R"("play":null)") == std::string::npos;
    };
    ASSERT_TRUE(kel_testing::wait_until(
        [&] {
            run_block();
            return handed_over();
        },
        [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(5); }));
    // The adoption and the new engine's first blocks.
    for (int i = 0; i < 100; ++i) {
        run_block();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    p->releaseResources();
}

// A host prepares the plug-in again (before an offline export, after a change
// of block size) and renders at once: the engine for the new settings plays
// from the first block, and each note sounds from the sample it was sent.
TEST_F(Host, AfterAnotherPrepareNotesSoundFromTheirOwnSample) {
    // The first sample of the main output louder than a whisper, or -1.
    auto onset = [](const juce::AudioBuffer<float>& b) {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs(b.getSample(0, i)) > 1e-3f || std::abs(b.getSample(1, i)) > 1e-3f)
                return i;
        return -1;
    };
    for (bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "real time");
        auto p = load();
        ASSERT_TRUE(p);
        p->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(8, 512);
        buffer.setSize(8, 256);
        ASSERT_TRUE(sound_a_note(*p, buffer));

        p->releaseResources();
        p->setNonRealtime(offline);
        p->prepareToPlay(48000.0, 512);
        buffer.setSize(8, 512);
        // Blocks back to back, as an export renders them: nothing waits.
        juce::MidiBuffer midi;
        auto block = [&](std::optional<std::pair<bool, int>> note) {
            midi.clear();
            if (note)
                midi.addEvent(note->first ? juce::MidiMessage::noteOn(1, 64, 0.9f)
                                          : juce::MidiMessage::noteOff(1, 64),
                              note->second);
            buffer.clear();
            p->processBlock(buffer, midi);
        };
        // Sound within the reported latency of 31 samples and the shortest of
        // attacks (the oversampling filter's leading taps pass some of it
        // before the latency is over), never before the note.
        auto expect_sound_from = [&](int sent) {
            const int lag = onset(buffer) - sent;
            EXPECT_GE(lag, 0) << "note at " << sent;
            EXPECT_LE(lag, 31 + 48) << "note at " << sent;
        };
        block(std::pair{true, 100});
        expect_sound_from(100);
        block(std::pair{false, 0});
        for (int i = 2; i < 300; ++i)
            block(std::nullopt);
        ASSERT_EQ(onset(buffer), -1) << "the release has not ended";
        block(std::pair{true, 200});
        expect_sound_from(200);
        p->releaseResources();
    }
}

// A parameter change that the host places inside its block takes effect at
// its own sample: Run going off at sample 200 silences the output from there.
TEST_F(Host, AParameterChangeInsideABlockTakesEffectAtItsSample) {
    auto p = load();
    ASSERT_TRUE(p);
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(8, 512);
    ASSERT_TRUE(sound_a_note(*p, buffer));

    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> audio(component(*p));
    ASSERT_TRUE(audio);
    DirectBlock block(512);
    kel_vst3_testing::Changes changes;
    changes.queues.emplace_back(4, std::vector<std::pair<Steinberg::int32, double>>{{200, 0.0}});
    block.data.inputParameterChanges = &changes;
    // Cutting the block allocates nothing either.
    std::size_t calls = kel_testing::heap_calls_during(
        [&] { EXPECT_EQ(audio->process(block.data), Steinberg::kResultOk); });
    EXPECT_EQ(calls, 0u);
    const std::vector<float>& left = block.left();
    const float before = *std::max_element(left.begin(), left.begin() + 200, [](float a, float b) {
        return std::abs(a) < std::abs(b);
    });
    EXPECT_GT(std::abs(before), 0.001f);
    for (std::size_t c = 4; c < 12; ++c)
        for (std::size_t i = 200; i < 512; ++i)
            ASSERT_EQ(block.channels[c][i], 0.0f) << "channel " << c << " sample " << i;
    EXPECT_EQ(saved_plain(*p, 4), 0.0);
    p->releaseResources();
}

TEST_F(Host, StateRestoresInAFreshInstance) {
    std::ifstream f(KEL_FACTORY_PATCH, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string patch = ss.str();
    // A record with a kept patch, dials tied to another text and a window.
    const std::string record = R"({"patch":{"path":"/patches/Lead.json","bytes":[)" +
                               byte_list(patch) +
                               R"(],"edited":true},"play":{"patch":7,"variation":1,)"
                               R"("dials":[[0.25]]},"window":[1300,700]})";

    auto a = load();
    ASSERT_TRUE(a);
    // The one program carries the playing patch's name.
    EXPECT_EQ(program_name(*a), "Init");
    a->prepareToPlay(48000.0, 256);
    param(*a, 5)->setValue(0.5f);
    param(*a, 102)->setValue(0.75f);
    auto blob_a = save(*a);
    ASSERT_GT(blob_a.size(), 36u);
    EXPECT_EQ(std::string(blob_a.begin(), blob_a.begin() + 4), "OAST");

    // Give A a kept patch through its own saved state, then save again.
    ASSERT_TRUE(restore(*a, envelope(blob_a, record)));
    juce::AudioBuffer<float> buffer(8, 256);
    // Until the worker has applied the record and the new engine plays.
    std::vector<std::uint8_t> saved;
    auto has = [&](const char* part) {
        return std::string(saved.begin(), saved.end()).find(part) != std::string::npos;
    };
    ASSERT_TRUE(play_until(*a, buffer, [&] {
        saved = save(*a);
        return has("Lead.json") && !has(R"("play":{"patch":7,)");
    }));
    std::string saved_text(saved.begin(), saved.end());
    EXPECT_NE(saved_text.find(R"("path":"/patches/Lead.json")"), std::string::npos);
    EXPECT_NE(saved_text.find(R"("window":[1300,700])"), std::string::npos);
    EXPECT_NE(saved_text.find(R"("edited":true)"), std::string::npos);
    EXPECT_EQ(program_name(*a), "Lead");

    // The host's own save and restore carry it into a fresh instance.
    juce::MemoryBlock host_blob;
    a->getStateInformation(host_blob);
    auto b = load();
    ASSERT_TRUE(b);
    b->setStateInformation(host_blob.getData(), static_cast<int>(host_blob.getSize()));
    EXPECT_EQ(saved_plain(*b, 5), 165.0);
    EXPECT_NEAR(saved_plain(*b, 102), 0.75, 1e-6);
    b->prepareToPlay(48000.0, 256);
    std::vector<std::uint8_t> again;
    play_until(*b, buffer, [&] {
        again = save(*b);
        return again == saved;
    });
    // Parameters, kept patch, play state and window survive the trip.
    std::string again_text(again.begin(), again.end());
    std::size_t d = 0;
    while (d < again_text.size() && d < saved_text.size() && again_text[d] == saved_text[d])
        ++d;
    EXPECT_EQ(again_text, saved_text)
        << "first difference at byte " << d << ": "
        << again_text.substr(again_text.find("\"play")).substr(0, 200) << " | "
        << saved_text.substr(saved_text.find("\"play")).substr(0, 200);

    // Refused blobs leave the state alone.
    auto foreign = saved;
    foreign[9] ^= 1;
    restore(*b, foreign);
    EXPECT_EQ(saved_plain(*b, 5), 165.0);
}

// A project's session comes back in fresh instances, whether the host gives
// the state before it activates the plug-in or while it plays: every save
// from then on holds the session's dials, also while the engine that the
// instance built as it started races the one built for the session.
TEST_F(Host, ASessionsDialsComeBackInFreshInstances) {
    std::ifstream f(KEL_FACTORY_PATCH, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string patch = ss.str();
    const std::uint64_t hash = text_hash(patch);
    const std::string record = R"({"patch":{"path":"/p/Session.json","bytes":[)" +
                               byte_list(patch) + R"(]},"play":{"patch":)" + std::to_string(hash) +
                               R"(,"variation":0,"dials":[[0.8,0.4]]}})";
    const std::string dials = R"("dials":[[0.8,0.4)";

    // The envelope: the macros where the dials are, and the record.
    std::vector<std::uint8_t> blob;
    {
        auto source = load();
        ASSERT_TRUE(source);
        param(*source, 101)->setValue(0.8f);
        param(*source, 102)->setValue(0.4f);
        blob = envelope(save(*source), record);
    }

    juce::AudioBuffer<float> buffer(8, 256);
    for (int round = 0; round < 5; ++round) {
        for (const bool playing_first : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) +
                         (playing_first ? ", state while playing" : ", state before activation"));
            auto p = load();
            ASSERT_TRUE(p);
            if (!playing_first) {
                ASSERT_TRUE(restore(*p, blob));
            }
            p->prepareToPlay(48000.0, 256);
            juce::MidiBuffer midi;
            if (playing_first) {
                buffer.clear();
                p->processBlock(buffer, midi);
                ASSERT_TRUE(restore(*p, blob));
            }
            // Until the session's patch plays, and a while after: each save
            // holds the dials.
            std::string fault;
            int after = 0;
            const bool played = play_until(*p, buffer, [&] {
                const auto saved = save(*p);
                const std::string text(saved.begin(), saved.end());
                if (text.find(dials) == std::string::npos)
                    fault = text.substr(std::min(text.find("\"play\""), text.size()), 120);
                if (program_name(*p) == "Session")
                    ++after;
                return !fault.empty() || after > 50;
            });
            EXPECT_EQ(fault, "");
            EXPECT_TRUE(played) << "the program is " << program_name(*p) << "; saved " << [&] {
                const auto saved = save(*p);
                const std::string t(saved.begin(), saved.end());
                return t.substr(std::min(t.find("\"path\""), t.size()), 60);
            }();
            EXPECT_NEAR(saved_plain(*p, 101), 0.8, 1e-6);
            EXPECT_NEAR(saved_plain(*p, 102), 0.4, 1e-6);
            p->releaseResources();
        }
    }
}

// A note that a patch plays on the MIDI output ends there when the engine that
// plays it is dropped: when the host prepares the plug-in again, and when the
// kept patch is replaced by one that does not read.
TEST_F(Host, NotesSentByADroppedEngineEnd) {
    const std::string notes_out =
        R"({"name":"Notes Out","modules":[{"kind":"kel/NoteOut","id":1}],"cables":[]})";
    auto record_of = [](const std::string& text, const char* path) {
        std::string r = R"({"patch":{"path":")" + std::string(path) + R"(","bytes":[)";
        for (std::size_t i = 0; i < text.size(); ++i)
            r += (i ? "," : "") + std::to_string(static_cast<unsigned char>(text[i]));
        return r + R"(],"edited":false},"play":null,"window":[1300,700]})";
    };
    auto envelope = [](juce::AudioPluginInstance& p, const std::string& record) {
        std::vector<std::uint8_t> blob = save(p);
        blob.resize(20 + 12 * 26);
        for (int i = 0; i < 8; ++i)
            blob.push_back(static_cast<std::uint8_t>(record.size() >> (8 * i)));
        blob.insert(blob.end(), record.begin(), record.end());
        blob.insert(blob.end(), 8, 0);
        return blob;
    };
    // Whether the plug-in sent this note's note-on (or note-off) in the block.
    auto sent = [](const juce::MidiBuffer& midi, bool on) {
        for (const auto meta : midi) {
            const auto m = meta.getMessage();
            if (m.getNoteNumber() == 60 && (on ? m.isNoteOn() : m.isNoteOff()))
                return true;
        }
        return false;
    };
    // Blocks, each given `each`, until the plug-in sends the note's note-on (or
    // note-off).
    auto play_until_sent = [&](juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer,
                               bool on, const juce::MidiBuffer& each) {
        juce::MidiBuffer midi;
        return kel_testing::wait_until(
            [&] {
                midi = each;
                p.processBlock(buffer, midi);
                return sent(midi, on);
            },
            [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(2); });
    };

    enum class Path { prepared_again, unreadable_patch };
    for (Path path : {Path::prepared_again, Path::unreadable_patch}) {
        const char* what = path == Path::prepared_again ? "prepared again" : "unreadable patch";
        auto p = load();
        ASSERT_TRUE(p);
        p->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(8, 256);
        ASSERT_TRUE(restore(*p, envelope(*p, record_of(notes_out, "/patches/Notes Out.json"))));
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(play_until(*p, buffer, [&] {
            saved = save(*p);
            return std::string(saved.begin(), saved.end()).find("Notes Out.json") !=
                   std::string::npos;
        })) << what;

        // The engine for the patch follows the saved state: the key is played
        // in every block until that engine passes it on (the one before it
        // sends nothing).
        juce::MidiBuffer on;
        on.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
        ASSERT_TRUE(play_until_sent(*p, buffer, true, on)) << what;

        if (path == Path::prepared_again) {
            p->releaseResources();
            p->prepareToPlay(48000.0, 128);
            buffer.setSize(8, 128);
        } else {
            ASSERT_TRUE(restore(*p, envelope(*p, record_of("{ not a patch", "/patches/Bad.json"))));
        }
        EXPECT_TRUE(play_until_sent(*p, buffer, false, {})) << what;
        p->releaseResources();
    }
}

// A Faust script in the modules folder that the compiler never finishes: the
// plug-in plays meanwhile, and closing it returns at once.
TEST_F(Host, ClosingDuringASpinningCompileReturnsAtOnce) {
    namespace fs = std::filesystem;
    if (!faust_installed())
        GTEST_SKIP() << "no libfaust here";
    const fs::path data = fs::temp_directory_path() / ("kel_spin_" + std::to_string(::getpid()));
    fs::create_directories(data / "modules");
    std::ofstream(data / "modules" / "Spin.dsp") << "process = _ @ (1<<30);\n";
    ::setenv("KELVANE_DATA_DIR", data.c_str(), 1);

    auto p = load();
    ASSERT_TRUE(p);
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(8, 512);
    EXPECT_TRUE(sound_a_note(*p, buffer));
    ASSERT_TRUE(play_until(*p, buffer, [] {
        return !kel_testing::children_named("kel_faust_compile").empty();
    })) << "no compile started";

    // Were closing to wait for the compile, the test would end here.
    std::atomic<bool> closed{false};
    std::thread watchdog([&] {
        if (!kel_testing::wait_until([&] { return closed.load(); })) {
            std::fputs("closing the plug-in waits for a compile\n", stderr);
            std::_Exit(1);
        }
    });
    p->releaseResources();
    p.reset();
    closed = true;
    watchdog.join();
    ::unsetenv("KELVANE_DATA_DIR");
    fs::remove_all(data);
}

// A host that quits (exit, with the plug-in's library loaded) while a compile
// thread of the plug-in is inside libfaust making a script's instance: after
// closing the plug-in, or in a hurry, on a thread of its own, the plug-in
// still loaded and its worker at work. A stand-in libfaust holds the thread
// there until the host is about to call exit and the thread that calls it
// waits, and ends the process with status 86 should the library be torn down
// with the thread inside.
TEST_F(Host, QuittingWhileACompileThreadMakesAnInstance) {
#ifndef FAUST_STUB
    GTEST_SKIP() << "no stand-in libfaust in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quit_while_held = [&](bool closed_first) {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("kel_quit_held_" + std::to_string(::getpid()));
        fs::create_directories(dir / "faust" / "bin");
        fs::create_directories(dir / "faust" / "lib");
        fs::create_directories(dir / "data" / "modules");
        fs::copy_file(FAUST_STUB, dir / "faust" / "lib" / "libfaust.so.2");
        std::ofstream(dir / "data" / "modules" / "Held.dsp") << "process = _; // stub mode 22\n";
        ::setenv("KELVANE_DATA_DIR", (dir / "data").c_str(), 1);
        ::setenv("FAUST", (dir / "faust" / "bin" / "faust").c_str(), 1);
        ::setenv("STUB_HELD", (dir / "held").c_str(), 1);
        auto p = load();
        p->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(8, 512);
        const bool holding = play_until(*p, buffer, [&] { return fs::exists(dir / "held"); });
        void* stub =
            ::dlopen((dir / "faust" / "lib" / "libfaust.so.2").c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto* leaver = stub ? static_cast<std::atomic_int*>(::dlsym(stub, "stub_leaver")) : nullptr;
        if (!holding || leaver == nullptr)
            kel_testing::quitting::fail(3, "the compile thread never held");
        // The stand-in hears which thread calls exit.
        const auto tell = [leaver] { leaver->store(static_cast<int>(::syscall(SYS_gettid))); };
        fs::remove_all(dir);
        if (!closed_first) {
            p.release(); // the host never deletes it
            kel_testing::quitting::exit_from_another_thread(tell);
        }
        // Closing the plug-in leaves the compile to end by itself.
        p->releaseResources();
        p.reset();
        tell();
        std::exit(0);
    };
    for (const bool closed_first : {true, false}) {
        SCOPED_TRACE(closed_first ? "closed first" : "in a hurry");
        EXPECT_EXIT(quit_while_held(closed_first), ::testing::ExitedWithCode(0), "");
    }
#endif
}

// The host's own SIGFPE handler, installed before the plug-in, counts what it
// gets and goes back to where the test asks.
sigjmp_buf HOST_BACK;
std::atomic<int> HOST_FAULTS{0};
void host_on_fpe(int, siginfo_t*, void*) {
    ++HOST_FAULTS;
    siglongjmp(HOST_BACK, 1);
}
[[gnu::noinline]] int host_divide(int a, int b) {
    asm volatile("cltd\n\tidivl %[b]" : "+a"(a) : [b] "r"(b) : "rdx", "cc");
    return a;
}
// A fault of the host's own, which its handler jumps back from.
[[gnu::noinline]] void divide_in_host() {
    if (sigsetjmp(HOST_BACK, 1) == 0)
        host_divide(1, 0);
}

// A project's Faust script whose sound traps once Macro 1 turns its knob
// (a division by zero, or a delay read outside its line): the plug-in plays
// on with that module silent, the host never sees the script's fault, and
// the host's own faults still reach the host's handler.
TEST_F(Host, AScriptWhoseSoundTrapsStopsAloneAndTheHostsHandlerStays) {
    namespace fs = std::filesystem;
    if (!faust_installed())
        GTEST_SKIP() << "no libfaust here";
    const struct {
        const char* name;
        const char* source;
        const char* knob; // its value in the patch and where Macro 1 turns it
        const char* turned;
    } cases[] = {
        {"Pulse",
         "import(\"stdfaust.lib\");\nprocess = ba.pulse(hslider(\"period\", 4800, 0, 48000, 1)) "
         "* 0.5 + os.osc(440) * 0.5;\n",
         "4800", "0"},
        {"Asin",
         "import(\"stdfaust.lib\");\nprocess = os.osc(440) @ "
         "int((asin(hslider(\"a\",0,-2,2,0.01))+2)*3) : *(0.5);\n",
         "0", "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HOST_FAULTS = 0;
        struct sigaction host {
        }, before{};
        host.sa_sigaction = host_on_fpe;
        host.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&host.sa_mask);
        sigaction(SIGFPE, &host, &before);
        const fs::path data =
            fs::temp_directory_path() / ("kel_trap_" + std::to_string(::getpid()));
        fs::create_directories(data / "modules");
        std::ofstream(data / "modules" / (std::string(c.name) + ".dsp")) << c.source;
        ::setenv("KELVANE_DATA_DIR", data.c_str(), 1);
        // The script into the output's left side, an oscillator into its right.
        const std::string name = c.name;
        const std::string patch =
            R"({"name":")" + name + R"(","modules":[{"kind":"custom/OscA","id":1,"area":"fx"},)" +
            R"({"kind":"faust/)" + name + R"(","id":2,"area":"fx","params":[)" + c.knob + "]}," +
            R"({"kind":"kel/Out","id":3,"area":"fx"}],)" +
            R"("cables":[{"from":2,"from_port":0,"to":3,"to_port":0},)" +
            R"({"from":1,"from_port":0,"to":3,"to_port":1}],)" +
            R"("morphs":[{"knob":0,"module":2,"param":0,"min":)" + c.knob + R"(,"max":)" +
            c.turned + "}]}";

        auto p = load();
        ASSERT_TRUE(p);
        ASSERT_TRUE(
            restore(*p, envelope(save(*p), R"({"patch":{"path":"/p/)" + name +
                                               R"(.json","bytes":[)" + byte_list(patch) + "]}}")));
        p->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(8, 256);
        const auto left = [&] { return buffer.getMagnitude(0, 0, buffer.getNumSamples()); };
        const auto right = [&] { return buffer.getMagnitude(1, 0, buffer.getNumSamples()); };
        EXPECT_TRUE(play_until(*p, buffer, [&] { return left() > 0.005f; }))
            << "the script never played";

        param(*p, 101)->setValue(1.0f);
        int silent = 0;
        EXPECT_TRUE(play_until(*p, buffer, [&] {
            silent = left() == 0.0f && right() > 0.005f ? silent + 1 : 0;
            return silent == 50;
        })) << "the script's side didn't go silent while the rest played";
        EXPECT_EQ(HOST_FAULTS.load(), 0);
        divide_in_host();
        EXPECT_EQ(HOST_FAULTS.load(), 1);

        p->releaseResources();
        p.reset();
        sigaction(SIGFPE, &before, nullptr);
        ::unsetenv("KELVANE_DATA_DIR");
        fs::remove_all(data);
    }
}

// A modules folder holding a script that scales its input by its one knob,
// "gain" (0.1 at first), and a session whose patch plays an oscillator
// through the script into the output's left side and straight into its right
// side, Macro 1 morphing the gain from 0.1 to 1.0 (the only knob it moves)
// and saved at 1.0. The left side over the right one is the gain playing.
struct ScriptSession {
    explicit ScriptSession(const std::string& script) {
        std::filesystem::create_directories(data.path() / "modules");
        std::ofstream(data.path() / "modules" / (script + ".dsp"))
            << "process = _ * hslider(\"gain\", 0.1, 0, 1, 0.001);\n";
        const std::string patch =
            R"({"name":"Gained","modules":[{"kind":"custom/OscA","id":1,"area":"fx"},)"
            R"({"kind":"faust/)" +
            script +
            R"(","id":2,"area":"fx","params":[0.1]},)"
            R"({"kind":"kel/Out","id":3,"area":"fx"}],)"
            R"("cables":[{"from":1,"from_port":0,"to":2,"to_port":0},)"
            R"({"from":2,"from_port":0,"to":3,"to_port":0},)"
            R"({"from":1,"from_port":0,"to":3,"to_port":1}],)"
            R"("morphs":[{"knob":0,"module":2,"param":0,"min":0.1,"max":1.0}]})";
        record = R"({"patch":{"path":"/p/Gained.json","bytes":[)" + byte_list(patch) +
                 R"(]},"play":{"patch":)" + std::to_string(Host::text_hash(patch)) +
                 R"(,"variation":0,"dials":[[1.0]]}})";
    }
    // The host's blob: Macro 1 at 1.0 and the record.
    std::vector<std::uint8_t> blob(Host& host) {
        auto source = host.load();
        if (!source)
            return {};
        Host::param(*source, 101)->setValue(1.0f);
        return envelope(Host::save(*source), record);
    }

    kel_test::TempDir data;
    kel_test::ScopedEnv env{"KELVANE_DATA_DIR", data.path().string()};
    std::string record;
};

// The first dial of the play state that a save holds, or -1.
float saved_dial(const std::vector<std::uint8_t>& blob) {
    const std::string text(blob.begin(), blob.end());
    const std::string key = R"("dials":[[)";
    const auto at = text.find(key);
    return at == std::string::npos ? -1.0f : std::strtof(text.c_str() + at + key.size(), nullptr);
}

// The main output's left side over its right side, from `from` on.
float gain_of(const juce::AudioBuffer<float>& b, int from = 0) {
    const float right = b.getMagnitude(1, from, b.getNumSamples() - from);
    return right > 0.005f ? b.getMagnitude(0, from, b.getNumSamples() - from) / right : 0.0f;
}

// A session whose macro moves only a script's knob, opened while the script
// compiles: the knob follows the macro once the script plays, and every save
// keeps the macro's position, also after the session is opened again.
TEST_F(Host, AMacroThatMovesOnlyAScriptsKnobComesBackAsSaved) {
    if (!faust_installed())
        GTEST_SKIP() << "no libfaust here";
    ScriptSession session("Gain");
    std::vector<std::uint8_t> blob = session.blob(*this);
    ASSERT_FALSE(blob.empty());
    juce::AudioBuffer<float> buffer(8, 256);
    for (const char* opening : {"while the script compiles", "again"}) {
        SCOPED_TRACE(opening);
        auto p = load();
        ASSERT_TRUE(p);
        ASSERT_TRUE(restore(*p, blob));
        p->prepareToPlay(48000.0, 256);
        std::vector<std::uint8_t> saved;
        float dial = 0.0f;
        EXPECT_TRUE(play_until(*p, buffer, [&] {
            saved = save(*p);
            dial = saved_dial(saved);
            return dial != 1.0f || gain_of(buffer) > 0.9f;
        }));
        EXPECT_EQ(dial, 1.0f);
        EXPECT_NEAR(gain_of(buffer), 1.0f, 0.1f);
        EXPECT_EQ(saved_plain(*p, 101), 1.0);
        blob = saved;
        p->releaseResources();
    }
}

// An offline render right after the session loads, its script not compiled
// yet: the first block waits for the script and sounds it from the start,
// at the macro's position.
TEST_F(Host, AnOfflineRenderRightAfterTheStateLoadsHasItsOpening) {
    if (!faust_installed())
        GTEST_SKIP() << "no libfaust here";
    ScriptSession session("Opening");
    const std::vector<std::uint8_t> blob = session.blob(*this);
    ASSERT_FALSE(blob.empty());
    auto p = load();
    ASSERT_TRUE(p);
    ASSERT_TRUE(restore(*p, blob));
    p->setNonRealtime(true);
    p->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(8, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock(buffer, midi);
    // Sound on both sides within the latency of 31 samples and the
    // oscillator's first quarter period.
    int onset = -1;
    for (int i = 0; i < buffer.getNumSamples() && onset < 0; ++i)
        if (std::abs(buffer.getSample(0, i)) > 1e-3f)
            onset = i;
    EXPECT_GE(onset, 0) << "the script's side is silent";
    EXPECT_LE(onset, 31 + 96);
    EXPECT_NEAR(gain_of(buffer, 256), 1.0f, 0.1f);
    EXPECT_EQ(saved_dial(save(*p)), 1.0f);
    p->releaseResources();
}

TEST_F(Host, AnEarlierFormatBlobImports) {
    auto p = load();
    ASSERT_TRUE(p);
    std::string doc = R"({"params":{"tempo":{"i32":165},"gain":{"f32":0.5},"run":{"bool":false}},)"
                      R"("fields":{"editor-state":"{\"size\":[1280,720]}"},"version":"1.1.0"})";
    ASSERT_TRUE(restore(*p, {doc.begin(), doc.end()}));
    EXPECT_EQ(saved_plain(*p, 5), 165.0);
    EXPECT_EQ(saved_plain(*p, 4), 0.0);
    EXPECT_NEAR(saved_plain(*p, 1), 20 * std::log10(0.5), 1e-5);
    auto saved = save(*p);
    std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find(R"({"patch":null,"play":null,"window":[1280,720]})"), std::string::npos);
}

// A blob a host hands back is outside input, whatever a project or preset
// holds. Each of these is refused as a whole: setState answers false, the
// state the plug-in saves stays as it was, the refusal is logged where a
// reader found a fault, and the plug-in plays on.
TEST_F(Host, CraftedStatesAreRefusedAndThePluginPlaysOn) {
    using Bytes = std::vector<std::uint8_t>;
    auto p = load();
    ASSERT_TRUE(p);
    p->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(8, 256);
    ASSERT_TRUE(sound_a_note(*p, buffer));
    const Bytes before = save(*p);

    // The framework's trailer, as it writes it: 8 zero bytes, its private data,
    // the private data's size and the mark. The private data is its own.
    const std::string mark = "JUCEPrivateData";
    ASSERT_GT(before.size(), 31u);
    ASSERT_EQ(std::string(before.end() - 15, before.end()), mark);
    std::uint64_t private_size = 0;
    std::memcpy(&private_size, before.data() + before.size() - 23, 8);
    ASSERT_LE(private_size, before.size() - 31);
    const Bytes framework(before.end() - 23 - static_cast<std::ptrdiff_t>(private_size),
                          before.end() - 23);
    auto u64 = [](std::uint64_t v) {
        Bytes b;
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return b;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& part : parts)
            b.insert(b.end(), part.begin(), part.end());
        return b;
    };
    const Bytes zeros(8, 0);
    const Bytes mark_bytes(mark.begin(), mark.end());
    auto trailer = [&](std::uint64_t declared) {
        return cat({zeros, framework, u64(declared), mark_bytes});
    };
    const std::string doc_text =
        R"({"params":{"tempo":{"i32":165}},"fields":{},"version":"1.1.0"})";
    const Bytes doc(doc_text.begin(), doc_text.end());
    const std::uint64_t crafted_size = doc.size() + 31 + framework.size();
    EXPECT_EQ(crafted_size, 122u); // the framework's private data as the issue met it
    // An envelope of this plug-in setting Tempo to 165, with the record given;
    // its extra bytes declared `declared` long.
    auto envelope = [&](const std::string& record, std::uint64_t declared) {
        Bytes b(before.begin(), before.begin() + 20 + 12 * 26);
        for (std::size_t i = 0; i < 26; ++i) {
            std::uint32_t id = 0;
            std::memcpy(&id, b.data() + 20 + 12 * i, 4);
            if (id == 5) {
                const double tempo = 165.0;
                std::memcpy(b.data() + 24 + 12 * i, &tempo, 8);
            }
        }
        return cat({b, u64(declared), Bytes(record.begin(), record.end()), u64(0)});
    };
    auto envelope_of = [&](const std::string& r) { return envelope(r, r.size()); };
    const std::string record = R"({"patch":null,"play":null})";

    struct Case {
        const char* what;
        Bytes blob;
        bool logged; // a blob that is neither layout is refused without a line
    };
    const Case cases[] = {
        // The state that took hosts down: the trailer's size makes the
        // plug-in's part 0x7FFF0000 bytes long.
        {"the crafted 122-byte state", cat({doc, trailer(crafted_size - 31 - 0x7FFF0000ull)}),
         true},
        {"trailer size one past the blob's start",
         cat({doc, trailer(doc.size() + framework.size() + 1)}), true},
        {"trailer size 2^31 - 1", cat({doc, trailer(0x7FFFFFFFull)}), true},
        {"trailer size negative", cat({doc, trailer(~std::uint64_t{0})}), true},
        {"trailer size -8", cat({doc, trailer(std::uint64_t{0} - 8)}), true},
        {"trailer size 2^63", cat({doc, trailer(std::uint64_t{1} << 63)}), true},
        // The private data then reads as the plug-in's, after its document.
        {"trailer size zero", cat({doc, trailer(0)}), false},
        {"trailer cut short",
         [&] {
             Bytes b = cat({doc, trailer(framework.size())});
             b.pop_back();
             return b;
         }(),
         false},
        {"trailer without its size field", cat({doc, zeros, framework, mark_bytes}), true},
        {"a trailer with no document before it", trailer(framework.size()), true},
        {"a trailer alone, its size zero", cat({zeros, u64(0), mark_bytes}), true},
        {"a size field and mark only", cat({u64(0), mark_bytes}), true},
        {"a huge declared record",
         cat({envelope(record, std::uint64_t{1} << 40), trailer(framework.size())}), true},
        {"a declared record one byte past the end",
         cat({envelope(record, record.size() + 9), trailer(framework.size())}), true},
        {"a declared record of -1 bytes", envelope(record, ~std::uint64_t{0}), true},
        {"an earlier document behind a huge length", cat({u64(std::uint64_t{1} << 62), doc}),
         false},
        {"a record whose patch bytes run out", envelope_of(R"({"patch":{"path":"a","bytes":[1,2)"),
         true},
        {"a patch byte out of range",
         envelope_of(R"({"patch":{"path":"a","bytes":[300]},"play":null})"), true},
        {"a record with dials cut short",
         envelope_of(R"({"patch":null,"play":{"patch":1,"variation":0,"dials":[[0.5,)"), true},
    };
    for (const Case& c : cases) {
        kel_test::TempDir dir;
        const auto log = dir.path() / "log.txt";
        std::optional<kel_test::ScopedEnv> env;
        env.emplace("KELVANE_LOG_FILE", log.string());
        EXPECT_FALSE(restore(*p, c.blob)) << c.what;
        env.reset();
        EXPECT_EQ(save(*p), before) << c.what;
        std::ifstream in(log);
        std::string line;
        const bool logged = static_cast<bool>(std::getline(in, line));
        EXPECT_EQ(logged, c.logged) << c.what << ": " << line;
        if (logged) {
            EXPECT_EQ(line.rfind("Warning: The project's state didn't read: ", 0), 0u) << line;
        }
        // The plug-in plays on: a note still sounds.
        ASSERT_TRUE(sound_a_note(*p, buffer)) << c.what;
    }

    // The same document with the trailer as the framework writes it loads.
    EXPECT_TRUE(restore(*p, cat({doc, trailer(framework.size())})));
    EXPECT_EQ(saved_plain(*p, 5), 165.0);
    EXPECT_TRUE(sound_a_note(*p, buffer));
    p->releaseResources();
}

} // namespace
