#pragma once

// The plug-in core in a host that quits without deleting it first
// (kel_testing/quitting.hpp): a kit whose builds a test can hold, and the
// checks a test makes as the process's statics go.

#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/process_end.hpp"
#include "support/fake_engine.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kelplugin::testing {

// A kit of fake engines that calls `before` first on every build.
struct HookedKit final : EngineKit {
    Built build(rovivev::patch::Patch patch, std::size_t voices, std::size_t max_frames,
                float rate) const override {
        if (before)
            before();
        return fakes.build(std::move(patch), voices, max_frames, rate);
    }
    std::unique_ptr<MidiDecoder> midi_in() const override { return fakes.midi_in(); }

    FakeKit fakes;
    std::function<void()> before;
};

// An instance that the host never deletes before it quits.
struct Leaked {
    KelParams* params = new KelParams;
    Kelvane* plugin = Kelvane::init(*params, nullptr).release();
};

// The loudest sample of a block the host asks for now, its outputs full
// before.
inline float block_peak(const Leaked& instance, bool offline) {
    constexpr std::size_t frames = 64;
    std::array<std::vector<float>, 2> out{std::vector<float>(frames, 1.0f),
                                          std::vector<float>(frames, 1.0f)};
    std::array<float*, 2> outputs{out[0].data(), out[1].data()};
    Block block;
    block.outputs = outputs;
    block.frames = frames;
    block.offline = offline;
    instance.plugin->process(*instance.params, block);
    float peak = 0.0f;
    for (const auto& channel : out)
        for (float v : channel)
            peak = std::max(peak, std::abs(v));
    return peak;
}

// What a test checks once the process's own end has done its work: a block
// the host still asks for is silent, and a host deleting the instance then
// (from its own static objects) doesn't wait on the plug-in's threads.
inline void check_the_instance_after_the_end(const Leaked& instance) {
    if (block_peak(instance, false) != 0.0f)
        kel_testing::quitting::fail(88, "a block after the end isn't silent");
    std::atomic<bool> deleted{false};
    std::thread([&] {
        delete instance.plugin;
        delete instance.params;
        deleted = true;
    }).detach();
    if (!kel_testing::wait_until([&] { return deleted.load(); }))
        kel_testing::quitting::fail(89, "deleting the instance after the end waits");
}

// An instance whose kept patch plays `kind` plays its first offline block on a
// thread of its own (the host's audio thread), which waits for the patch's
// script through the caller's hook. Once the process's end has done its
// work, the block must have returned silent and the instance be as above,
// `more` checked first; the block building anything after the end began
// ends the process with status 87.
inline void play_an_offline_block(const std::string& kind, std::function<void()> more) {
    namespace quitting = kel_testing::quitting;
    static std::atomic<std::thread::id> audio{};
    static std::atomic<bool> returned{false};
    static std::atomic<float> peak{-1.0f};
    static HookedKit kit;
    kit.before = [] {
        if (std::this_thread::get_id() == audio.load() && rovivev::process_end::begun())
            quitting::fail(87, "the offline block built after the end began");
    };
    set_engine_kit(&kit);
    LOOKED = true;
    const Leaked instance;
    quitting::check_at_teardown([instance, more = std::move(more)] {
        if (!kel_testing::wait_until([] { return returned.load(); }))
            quitting::fail(90, "the offline block still waits");
        if (peak != 0.0f)
            quitting::fail(88, "the stopped offline block isn't silent");
        if (more)
            more();
        check_the_instance_after_the_end(instance);
    });
    const std::string patch = R"({"name":"Scripted","modules":[{"kind":")" + kind +
                              R"(","id":1,"area":"fx"}],"cables":[]})";
    instance.params->shared()->file.value =
        PatchFile{"/p/Scripted.json", std::vector<std::uint8_t>(patch.begin(), patch.end())};
    // The first offline block after it settles.
    instance.plugin->reset(*instance.params, 48000.0, 64);
    std::thread([instance] {
        audio = std::this_thread::get_id();
        peak = block_peak(instance, true);
        returned = true;
        for (;;)
            ::pause();
    }).detach();
}

} // namespace kelplugin::testing
