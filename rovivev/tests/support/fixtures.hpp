#pragma once

// Test-only module kinds for engine tests: a spec built in code, a Probe module
// that records what the engine does to it, and a guard that registers the kind
// as a run-time factory for the length of a test.

#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rovivev::testkit {

// A spec made in a test; keep() stores it for the rest of the process.
struct FixtureSpec {
    std::string kind;
    std::string category = "test";
    std::vector<spec::PortSpec> inputs;
    std::vector<spec::PortSpec> outputs;
    std::vector<spec::ParamSpec> params;
    std::vector<spec::ModeSpec> modes;
    bool legacy = false;
    std::uint8_t legacy_type = 0;

    FixtureSpec(std::string k, std::size_t n_in, std::size_t n_out, std::size_t n_knobs = 0)
        : kind(std::move(k)) {
        for (std::size_t i = 0; i < n_in; ++i)
            inputs.push_back({.name = spec::keep_text("in" + std::to_string(i))});
        for (std::size_t i = 0; i < n_out; ++i)
            outputs.push_back({.name = spec::keep_text("out" + std::to_string(i))});
        for (std::size_t i = 0; i < n_knobs; ++i)
            params.push_back(
                {.name = spec::keep_text("knob" + std::to_string(i)), .min = 0.0f, .max = 1.0f});
    }

    const spec::Spec& keep() const {
        spec::Spec s{.kind = kind,
                     .category = category,
                     .inputs = inputs,
                     .outputs = outputs,
                     .params = params,
                     .modes = modes,
                     .legacy = legacy,
                     .legacy_type = legacy_type};
        return spec::keep_forever(s);
    }
};

// What a Probe does beyond summing its inputs.
struct ProbeOptions {
    std::uint8_t role = 0;   // 1: writes input j to channel j; 2: outputs read channels
    bool sends_midi = false; // sends note 60 on every tick where input 0 is above 0.5
    bool takes_midi = false;
    std::size_t n_lights = 0; // lights show the outputs
    std::optional<std::string> file_message;
    std::optional<std::string> text_message;
    std::optional<std::size_t> n_in; // own port counts when they differ from the spec
    std::optional<std::size_t> n_out;
};

// Every output = knob 0's real value (0 without knobs) + the sum of the inputs.
class Probe : public module::Module {
public:
    Probe(const spec::Spec& spec, ProbeOptions options)
        : options_(std::move(options)), n_in_(options_.n_in.value_or(spec.inputs.size())),
          n_out_(options_.n_out.value_or(spec.outputs.size())), params(spec.params.size(), 0.0f),
          set_param_calls(spec.params.size(), 0), modes(spec.modes.size(), 0),
          connected(n_in_, false), last_in(std::max<std::size_t>(n_in_, 1), 0.0f) {}

    std::size_t n_in() const override { return n_in_; }
    std::size_t n_out() const override { return n_out_; }

    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override {
        ++ticks;
        float v = params.empty() ? 0.0f : params[0];
        for (std::size_t i = 0; i < in.size(); ++i) {
            v += in[i];
            last_in[i] = in[i];
        }
        for (std::size_t o = 0; o < out.size(); ++o)
            out[o] =
                options_.role == module::input && o < Context::channel_count ? ctx.channels[o] : v;
        if (options_.sends_midi && !in.empty() && in[0] > 0.5f) {
            const std::uint8_t note[] = {0x90, 60, 100};
            outbox_.push(note);
        }
    }
    void set_param(std::size_t knob, float value) override {
        if (knob < params.size()) {
            params[knob] = value;
            ++set_param_calls[knob];
        }
    }
    void set_mode(std::size_t mode, std::uint8_t value) override {
        if (mode < modes.size())
            modes[mode] = value;
    }
    std::optional<std::string> set_file(std::string_view path) override {
        file = std::string(path);
        return options_.file_message;
    }
    std::optional<std::string> set_text(std::string_view t) override {
        text = std::string(t);
        return options_.text_message;
    }
    void seed(std::uint32_t s) override { seeds.push_back(s); }
    void set_connected(std::span<const bool> flags) override {
        connected.assign(flags.begin(), flags.end());
        ++set_connected_calls;
    }
    bool takes_midi() const override { return options_.takes_midi; }
    bool sends_midi() const override { return options_.sends_midi; }
    void take_midi(module::MidiSink sink) override { outbox_.drain(sink); }
    std::size_t n_lights() const override { return options_.n_lights; }
    void lights(std::span<float> out) override {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(i + 1);
    }
    std::uint8_t role() const override { return options_.role; }
    void write_channels(std::span<float, Context::channel_count> frame) override {
        for (std::size_t j = 0; j < n_in_ && j < frame.size(); ++j)
            frame[j] += last_in[j];
    }

    ProbeOptions options_;
    std::size_t n_in_;
    std::size_t n_out_;
    std::vector<float> params;
    std::vector<int> set_param_calls;
    std::vector<std::uint8_t> modes;
    std::vector<bool> connected;
    std::vector<float> last_in;
    std::vector<std::uint32_t> seeds;
    std::optional<std::string> file;
    std::optional<std::string> text;
    int set_connected_calls = 0;
    std::uint64_t ticks = 0;
    module::Outbox outbox_;
};

// A run-time factory of Probe modules.
class ProbeFactory : public external::Factory {
public:
    ProbeFactory(const spec::Spec& spec, ProbeOptions options = {}, bool refuses = false)
        : spec_(spec), options_(std::move(options)), refuses_(refuses) {}
    const spec::Spec& spec() const override { return spec_; }
    module::Box create(const Context&) const override {
        if (refuses_)
            return nullptr;
        return module::make<Probe>(spec_, options_);
    }

private:
    const spec::Spec& spec_;
    ProbeOptions options_;
    bool refuses_;
};

// Registers a kind for the life of the guard.
class Registered {
public:
    explicit Registered(std::shared_ptr<const external::Factory> factory)
        : kind_(factory->spec().kind) {
        external::add(std::move(factory));
    }
    Registered(const FixtureSpec& spec, ProbeOptions options = {})
        : Registered(std::make_shared<ProbeFactory>(spec.keep(), std::move(options))) {}
    ~Registered() { external::remove(kind_); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    std::string kind_;
};

} // namespace rovivev::testkit
