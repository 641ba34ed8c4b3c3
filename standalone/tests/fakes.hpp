#pragma once

// Audio and MIDI layers that list what a test gives them and start as told.

#include "kelplugin/standalone/layers.hpp"

#include <string>
#include <vector>

namespace kelplugin::standalone::fakes {

struct FakeInput final : InputController {
    bool open = false;
    std::optional<std::string> name;
    bool is_open() const override { return open; }
    std::optional<std::string> device_name() const override { return name; }
};

struct FakeAudio final : AudioLayer {
    DeviceList outs;
    DeviceList ins;
    std::optional<std::string> error; // the start fails with it
    double rate = 44100.0;
    std::vector<AudioOptions> started;
    int stops = 0;

    DeviceList outputs() override { return outs; }
    DeviceList inputs() override { return ins; }
    std::variant<AudioStarted, std::string> start(const AudioOptions& options) override {
        // Recorded before the error is looked at, so a failed start counts as tried.
        started.push_back(options);
        if (error)
            return *error;
        AudioStarted s;
        s.plugin = std::make_shared<AppPlugin>();
        s.plugin->reset(rate, 256, false);
        auto t = std::make_shared<TransportRecord>();
        // The record holds whole numbers, so 44100.9 becomes 44100 here while the result's rate
        // keeps the fraction.
        t->rate = static_cast<std::uint64_t>(rate);
        s.transport = t;
        s.input = std::make_shared<FakeInput>();
        s.rate = rate;
        return s;
    }
    void stop() override { ++stops; }
};

struct FakeMidi final : MidiLayer {
    struct Running final : MidiThread {};
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> ports() override { return names; }
    std::unique_ptr<MidiThread> start(const std::vector<std::string>& ports) override {
        started.push_back(ports);
        return std::make_unique<Running>();
    }
};

} // namespace kelplugin::standalone::fakes
