#pragma once

// A module kind for engine tests that records, in fixed storage, everything the
// engine does to it, so that tests can also run it under the allocation trap.
// Each kind is registered as a run-time factory for the life of a `Kind`, which
// keeps a list of the modules it made (one per voice, in build order).

#include "rovivev/manifest.hpp"
#include "rovivev/module.hpp"
#include "rovivev/spec/spec.hpp"

#include "support/fixtures.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace rovivev::testkit {

struct RecorderOptions {
    std::uint8_t role = 0;   // 1: writes inputs to channels from `channel` on
    std::size_t channel = 0; // first channel an output module writes
    bool takes_midi = false;
    bool sends_midi = false;   // note-on of the voice's note while the gate is up
    bool limits = false;       // asks for the limiter
    std::size_t n_lights = 0;  // lights show 1, 2, 3 ...
    std::uint64_t view = 0;    // view handle
    std::uint64_t send_at = 0; // sends a controller message on this tick (counting from 1)
    bool may_stop = false;     // says why it stopped while `why_stopped` is set
};

class Recorder : public module::Module {
public:
    static constexpr std::size_t room = 64;
    struct Key {
        std::uint8_t note = 0;
        bool on = false;
        float velocity = 0.0f;
    };
    struct Message {
        std::array<std::uint8_t, 3> bytes{};
        std::size_t len = 0;
    };

    Recorder(const spec::Spec& spec, RecorderOptions o)
        : options(o), n_in_(spec.inputs.size()), n_out_(spec.outputs.size()) {}

    std::size_t n_in() const override { return n_in_; }
    std::size_t n_out() const override { return n_out_; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override {
        ++ticks;
        last = ctx;
        float v = params[0];
        for (std::size_t i = 0; i < in.size() && i < last_in.size(); ++i) {
            v += in[i];
            last_in[i] = in[i];
        }
        for (std::size_t o = 0; o < out.size(); ++o)
            out[o] = options.role == module::input && options.channel + o < ctx.channels.size()
                         ? ctx.channels[options.channel + o]
                         : v;
        if (options.send_at != 0 && ticks == options.send_at) {
            const std::uint8_t m[] = {0xB0, 1, 2};
            outbox.push(m);
        }
        if (options.sends_midi) {
            const bool up = ctx.gate > 0.5f;
            if (up && !sounding) {
                const std::uint8_t m[] = {0x90, static_cast<std::uint8_t>(ctx.note), 100};
                outbox.push(m);
                sounding = true;
                sounding_note = static_cast<std::uint8_t>(ctx.note);
            } else if (!up && sounding) {
                end_note();
            }
        }
    }
    void set_param(std::size_t knob, float value) override {
        if (knob < params.size())
            params[knob] = value;
        ++param_calls;
    }
    void set_mode(std::size_t mode, std::uint8_t value) override {
        if (mode < modes.size())
            modes[mode] = value;
        ++mode_calls;
    }
    void reset() override {
        ++resets;
        end_note();
    }
    void seed(std::uint32_t s) override {
        if (seeds == 0)
            first_seed = s;
        last_seed = s;
        ++seeds;
    }
    void key_event(std::uint8_t note, bool on, float velocity) override {
        if (key_count < keys.size())
            keys[key_count] = {note, on, velocity};
        ++key_count;
    }
    bool takes_midi() const override { return options.takes_midi; }
    void midi(std::span<const std::uint8_t> m) override {
        if (midi_count < received.size()) {
            Message& r = received[midi_count];
            r.len = std::min<std::size_t>(m.size(), 3);
            for (std::size_t i = 0; i < r.len; ++i)
                r.bytes[i] = m[i];
        }
        ++midi_count;
    }
    bool sends_midi() const override { return options.sends_midi || options.send_at != 0; }
    void take_midi(module::MidiSink sink) override { outbox.drain(sink); }
    std::size_t n_lights() const override { return options.n_lights; }
    void lights(std::span<float> out) override {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(i + 1);
    }
    std::uint64_t view() const override { return options.view; }
    bool limits_output() const override { return options.limits; }
    void write_channels(std::span<float, Context::channel_count> frame) override {
        for (std::size_t j = 0; j < n_in_ && options.channel + j < frame.size(); ++j)
            frame[options.channel + j] += last_in[j];
    }
    std::uint8_t role() const override { return options.role; }
    bool may_stop() const override { return options.may_stop; }
    const char* stopped() const override { return why_stopped; }

    // The MIDI messages received so far, as text like "90 3c 64".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < midi_count && i < received.size(); ++i) {
            std::string s;
            for (std::size_t b = 0; b < received[i].len; ++b) {
                char hex[4];
                std::snprintf(hex, sizeof hex, b == 0 ? "%02x" : " %02x", received[i].bytes[b]);
                s += hex;
            }
            out.push_back(s);
        }
        return out;
    }
    void forget() {
        midi_count = 0;
        key_count = 0;
    }

    RecorderOptions options;
    const char* why_stopped = nullptr;
    std::size_t n_in_;
    std::size_t n_out_;
    std::array<float, 8> params{};
    std::array<std::uint8_t, 8> modes{};
    std::array<float, 8> last_in{};
    std::array<Key, room> keys{};
    std::array<Message, room> received{};
    std::size_t key_count = 0;
    std::size_t midi_count = 0;
    std::size_t param_calls = 0;
    std::size_t mode_calls = 0;
    std::size_t resets = 0;
    std::size_t seeds = 0;
    std::uint32_t first_seed = 0;
    std::uint32_t last_seed = 0;
    std::uint64_t ticks = 0;
    Context last;
    module::Outbox outbox;
    bool sounding = false;
    std::uint8_t sounding_note = 0;

private:
    void end_note() {
        if (!sounding)
            return;
        const std::uint8_t m[] = {0x80, sounding_note, 0};
        outbox.push(m);
        sounding = false;
    }
};

// A registered recorder kind and the modules it made.
class Kind {
public:
    Kind(const FixtureSpec& spec, RecorderOptions options = {})
        : factory_(std::make_shared<Factory>(spec.keep(), options)), kind_(spec.kind) {
        external::add(factory_);
    }
    ~Kind() { external::remove(kind_); }
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;

    // The modules made so far, in order; only valid while their engine lives.
    const std::vector<Recorder*>& made() const { return factory_->made; }
    Recorder& operator[](std::size_t i) const { return *factory_->made.at(i); }
    void clear() { factory_->made.clear(); }
    const std::string& kind() const { return kind_; }

private:
    struct Factory : external::Factory {
        Factory(const spec::Spec& s, RecorderOptions o) : spec_(s), options(o) {}
        const spec::Spec& spec() const override { return spec_; }
        module::Box create(const Context&) const override {
            auto box = module::make<Recorder>(spec_, options);
            if (options.view != 0) // a handle of its own for every module made
                static_cast<Recorder*>(box.get())->options.view += made.size();
            made.push_back(static_cast<Recorder*>(box.get()));
            return box;
        }
        const spec::Spec& spec_;
        RecorderOptions options;
        mutable std::vector<Recorder*> made;
    };
    std::shared_ptr<Factory> factory_;
    std::string kind_;
};

} // namespace rovivev::testkit
