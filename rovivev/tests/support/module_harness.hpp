#pragma once

// Drives one module sample by sample, the way a graph would, for module tests:
//
//     rovivev::testkit::ModuleHarness h("custom/Mix2");   // made like the graph makes it
//     ASSERT_TRUE(h.made());
//     h.knob(0, 0.5f);           // a stored knob value, through ParamSpec::to_real
//     h.mode(0, 1);              // limited to the mode's count
//     h.input(0, 1.0f);          // plugs a cable into input 0 carrying 1.0
//     h.context().gate = 1.0f;   // any engine context field
//     h.tick();                  // one sample
//     EXPECT_FLOAT_EQ(h.out(0), 0.5f);
//     std::vector<float> wave = h.record(64, 0);   // 64 samples of output 0
//
// Unplugged inputs read their port's `normal`, as in a graph. After each tick
// the harness collects MIDI sent by the module (midi()) and, for output
// modules, the channel frame it wrote (frame()); lights() reads its lights.

#include "rovivev/context.hpp"
#include "rovivev/graph/graph.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace rovivev::testkit {

class ModuleHarness {
public:
    // Makes the kind (a registered run-time kind first, else a built-in one),
    // seeds it as the first module of a graph, sets every knob and mode to its
    // spec default and tells it that no input is connected.
    explicit ModuleHarness(std::string_view kind, float rate = 48000.0f) : ctx_(rate) {
        auto made = registry::instantiate(kind, ctx_);
        if (!made)
            return;
        module_ = std::move(made->module);
        spec_ = made->spec;
        module_->seed(static_cast<std::uint32_t>(graph::fmix64(0)));
        for (std::size_t k = 0; k < spec_->params.size(); ++k)
            knob(k, spec_->params[k].default_);
        for (std::size_t m = 0; m < spec_->modes.size(); ++m)
            mode(m, spec_->modes[m].default_);
        ins_.assign(std::max<std::size_t>(module_->n_in(), 1), 0.0f);
        outs_.assign(std::max<std::size_t>(module_->n_out(), 1), 0.0f);
        cables_.assign(module_->n_in(), std::nullopt);
        send_connected();
    }

    bool made() const { return module_ != nullptr; }
    module::Module& module() { return *module_; }
    template <class T> T& as() { return dynamic_cast<T&>(*module_); }
    const spec::Spec& spec() const { return *spec_; }
    Context& context() { return ctx_; }

    // Sets a knob from its stored value, as the graph does.
    void knob(std::size_t k, float stored) {
        module_->set_param(k, k < spec_->params.size() ? spec_->params[k].to_real(stored) : stored);
    }
    // Sets a mode from its stored value, limited to its count.
    void mode(std::size_t m, std::uint8_t stored) {
        module_->set_mode(m, m < spec_->modes.size() ? spec_->modes[m].limit(stored) : stored);
    }
    std::optional<std::string> file(std::string_view path) { return module_->set_file(path); }
    std::optional<std::string> text(std::string_view text) { return module_->set_text(text); }

    // Plugs a cable carrying `value` into input i (or changes its value).
    void input(std::size_t i, float value) {
        if (i >= cables_.size())
            return;
        bool was = cables_[i].has_value();
        cables_[i] = value;
        if (!was)
            send_connected();
    }
    void unplug(std::size_t i) {
        if (i < cables_.size() && cables_[i]) {
            cables_[i].reset();
            send_connected();
        }
    }

    // One sample: inputs, tick, MIDI, channel frame, then the sample counter and beat.
    void tick() {
        for (std::size_t i = 0; i < ins_.size(); ++i)
            ins_[i] = i < cables_.size() && cables_[i] ? *cables_[i] : normal(i);
        module_->tick(ins_, outs_, ctx_);
        module_->take_midi(
            [&](std::span<const std::uint8_t> m) { midi_.emplace_back(m.begin(), m.end()); });
        frame_.fill(0.0f);
        if (module_->role() == module::output)
            module_->write_channels(frame_);
        ctx_.sample_count += 1;
        if (ctx_.running)
            ctx_.beat += static_cast<double>(ctx_.dt) * ctx_.tempo / 60.0;
    }
    void run(std::size_t samples) {
        for (std::size_t s = 0; s < samples; ++s)
            tick();
    }
    // Runs `samples` samples and returns output `port` of each.
    std::vector<float> record(std::size_t samples, std::size_t port) {
        std::vector<float> out;
        out.reserve(samples);
        for (std::size_t s = 0; s < samples; ++s) {
            tick();
            out.push_back(this->out(port));
        }
        return out;
    }

    float out(std::size_t port) const { return port < outs_.size() ? outs_[port] : 0.0f; }
    std::span<const float> outputs() const { return outs_; }
    // The input values of the last tick.
    std::span<const float> inputs() const { return ins_; }
    // The channel frame written in the last tick (output modules).
    const std::array<float, Context::channel_count>& frame() const { return frame_; }

    // MIDI sent since the last call.
    std::vector<std::vector<std::uint8_t>> midi() { return std::exchange(midi_, {}); }

    std::vector<float> lights() {
        std::vector<float> v(module_->n_lights(), 0.0f);
        module_->lights(v);
        return v;
    }

    // What knob_moves reports for the last tick's inputs: (knob, input, offset).
    std::vector<std::tuple<std::size_t, std::size_t, float>> knob_moves() {
        std::vector<std::tuple<std::size_t, std::size_t, float>> moves;
        module_->knob_moves(ins_, ctx_, [&](std::size_t k, std::size_t i, float a) {
            moves.emplace_back(k, i, a);
        });
        return moves;
    }

private:
    float normal(std::size_t i) const {
        return i < spec_->inputs.size() ? spec_->inputs[i].normal : 0.0f;
    }
    void send_connected() {
        std::unique_ptr<bool[]> flags(new bool[std::max<std::size_t>(cables_.size(), 1)]());
        for (std::size_t i = 0; i < cables_.size(); ++i)
            flags[i] = cables_[i].has_value();
        module_->set_connected(std::span<const bool>(flags.get(), cables_.size()));
    }

    Context ctx_;
    module::Box module_;
    const spec::Spec* spec_ = nullptr;
    std::vector<float> ins_;
    std::vector<float> outs_;
    std::vector<std::optional<float>> cables_;
    std::array<float, Context::channel_count> frame_{};
    std::vector<std::vector<std::uint8_t>> midi_;
};

} // namespace rovivev::testkit
