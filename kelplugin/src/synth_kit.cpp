// The engine library's Synth behind the plug-in's engine interface.
#include "kelplugin/engine.hpp"
#include "kelplugin/pool.hpp"
#include "rovivev/midi.hpp"
#include "rovivev/synth.hpp"

namespace kelplugin {

namespace {

// Owns one Synth by value and passes the calls on to it, so callers of Engine need none of the
// Synth's types. Only where the two sides differ in shape, as in patch_voice_mode and take_moved,
// is anything converted.
class SynthEngine final : public Engine {
public:
    explicit SynthEngine(rovivev::Synth synth) : s_(std::move(synth)) {}

    void process_on(std::span<const std::span<const float>> inputs,
                    std::span<const std::span<float>> outputs, bool separate,
                    workers::Pool* pool) override {
        s_.process_on(inputs, outputs, separate, pool);
    }
    // The cast is not checked at run time: old must be a SynthEngine, which holds as long as both
    // engines were built by this kit.
    void carry_from(Engine& old, bool carry_modules) override {
        s_.carry_from(static_cast<SynthEngine&>(old).s_, carry_modules);
    }
    void follow_states(std::vector<std::uint32_t> ids) override {
        s_.follow_states(std::move(ids));
    }
    void note_on_id(std::uint32_t id, std::uint8_t key, float velocity) override {
        s_.note_on_id(id, key, velocity);
    }
    void note_off_id(std::uint32_t id, float velocity) override { s_.note_off_id(id, velocity); }
    void note_expression_id(std::uint32_t id, std::uint8_t expression, float value) override {
        s_.note_expression_id(id, expression, value);
    }
    void note_expression(std::uint8_t key, std::uint8_t expression, float value) override {
        s_.note_expression(key, expression, value);
    }
    void all_notes_off() override { s_.all_notes_off(); }
    void set_param(std::uint32_t module, std::uint64_t knob, float value) override {
        s_.set_param(module, knob, value);
    }
    void set_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                    std::uint64_t to_port, float amount) override {
        s_.set_amount(from, from_port, to, to_port, amount);
    }
    void set_input_amount(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                          std::uint64_t to_port, float amount) override {
        s_.set_input_amount(from, from_port, to, to_port, amount);
    }
    std::pair<std::uint8_t, std::size_t> patch_voice_mode() const override {
        auto m = s_.patch_voice_mode();
        return {m.mode, m.count};
    }
    void set_voice_mode(std::uint8_t mode, std::size_t count) override {
        s_.set_voice_mode(mode, count);
    }
    void set_master_clock(bool running, bool synced, double tempo, double beats) override {
        s_.set_master_clock(running, synced, tempo, beats);
    }
    // This one is a plain field of the Synth, as are the clock values read below.
    void set_clocks_on_master(bool on) override { s_.all_clocks_on_master = on; }
    double clock_tempo() const override { return s_.tempo; }
    double clock_beats() const override { return s_.beat; }
    bool clock_running() const override { return s_.running; }
    std::size_t variation() const override { return s_.variation; }
    void set_variation(std::size_t variation) override { s_.set_variation(variation); }
    void set_morph(std::size_t dial, float value) override { s_.set_morph(dial, value); }
    // The span does not own its floats, so a caller that wants to keep them must copy them, as
    // PlayState::write does.
    std::span<const float> dials(std::size_t variation) const override {
        return s_.dials_of(variation);
    }
    void set_dials(std::size_t variation, std::span<const float> values) override {
        s_.set_dials(variation, values);
    }
    float rate() const override { return s_.rate; }
    // Taken from the length of the first mix channel, so there is no second number to keep in
    // step.
    std::size_t max_frames() const override { return s_.mix.channels[0].size(); }
    std::span<const rovivev::module::Sent> sent() const override { return s_.midi_out; }
    std::span<const rovivev::module::Sent> release_midi() override { return s_.release_midi(); }
    // Fills out from the front and returns how many entries count. With 10 moves and room for 8 it
    // returns 8; entries from the returned number on keep their old content and must not be read.
    std::size_t take_moved(Moves& out) override {
        rovivev::MovedList moved = s_.take_moved();
        std::size_t n = 0;
        for (const rovivev::Moved& m : moved) {
            if (n == out.size())
                break;
            EngineMove& e = out[n++];
            e.value = m.value;
            // The setting flag tells which pair is valid: module and knob when false, block and
            // index when true. The other pair is not cleared.
            if (const auto* k = m.target.as_module()) {
                e.setting = false;
                e.module = k->module;
                e.knob = k->param;
            } else if (const auto* s = m.target.as_setting()) {
                e.setting = true;
                e.block = s->block;
                e.index = s->param;
            }
        }
        return n;
    }
    // The caller shares ownership, so the lights stay readable even after this engine is gone.
    std::shared_ptr<const rovivev::Lights> lights() const override { return s_.lights_handle(); }

    // Not part of Engine: SynthDecoder needs the Synth itself, because MidiIn works on that.
    rovivev::Synth& synth() { return s_; }

private:
    rovivev::Synth s_;
};

// Turns the plugin's MIDI messages into the library's events. The engine is named at each call and
// not kept, so one decoder can carry on, with its MPE setting, when the engine is replaced.
class SynthDecoder final : public MidiDecoder {
public:
    void set_mpe(bool on) override { in_.mpe = on; }
    void handle(Engine& engine, const MidiMessage& m) override {
        rovivev::midi::MidiEvent e;
        // Converted by number alone, so the kinds in both enums must keep the same values.
        e.kind = static_cast<rovivev::midi::MidiEvent::Kind>(m.kind);
        e.channel = m.channel;
        e.data = m.data;
        e.value = m.value;
        // The same unchecked cast as in carry_from: the engine must come from this kit.
        in_.handle(static_cast<SynthEngine&>(engine).synth(), e);
    }

private:
    rovivev::midi::MidiIn in_;
};

// Has no members of its own, which is why one constant object can serve all callers.
class Kit final : public EngineKit {
public:
    // Gives an engine in either case; a refusal shows only as text in the warnings.
    Built build(rovivev::patch::Patch patch, std::size_t voices, std::size_t max_frames,
                float rate) const override {
        auto synth = rovivev::Synth::build(std::move(patch), voices, max_frames, rate);
        if (synth) {
            // The warnings must be taken out first, since the next line moves the whole Synth into
            // the engine.
            std::vector<std::string> warnings = std::move(synth->warnings);
            return {std::make_unique<SynthEngine>(std::move(synth).value()), std::move(warnings)};
        }
        // Only a rate that is not a positive number is refused: play silence at
        // a usable rate rather than nothing.
        auto empty = rovivev::Synth::build(rovivev::patch::Patch{}, voices, max_frames, 48000.0f);
        return {std::make_unique<SynthEngine>(std::move(empty).value()), {synth.error()}};
    }
    std::unique_ptr<MidiDecoder> midi_in() const override {
        return std::make_unique<SynthDecoder>();
    }
};

} // namespace

const EngineKit& synth_kit() {
    // Made at the first call, which the language makes safe across threads, and then kept, so the
    // reference may be stored.
    static const Kit kit;
    return kit;
}

} // namespace kelplugin
