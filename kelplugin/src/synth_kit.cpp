#include "kelplugin/engine.hpp"

namespace kelplugin {

// Stand-in until the engine library's Synth is wired in: plays silence.
namespace {

class Silent final : public Engine {
public:
    explicit Silent(float rate) : rate_(rate) {}
    void process_on(std::span<const std::span<const float>>, std::span<const std::span<float>> out,
                    bool, workers::Pool*) override {
        for (auto s : out)
            std::fill(s.begin(), s.end(), 0.0f);
    }
    void carry_from(Engine&, bool) override {}
    void note_on_id(std::uint32_t, std::uint8_t, float) override {}
    void note_off_id(std::uint32_t, float) override {}
    void note_expression_id(std::uint32_t, std::uint8_t, float) override {}
    void note_expression(std::uint8_t, std::uint8_t, float) override {}
    void all_notes_off() override {}
    void set_param(std::uint32_t, std::uint64_t, float) override {}
    void set_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t, float) override {}
    void set_input_amount(std::uint32_t, std::uint64_t, std::uint32_t, std::uint64_t,
                          float) override {}
    std::pair<std::uint8_t, std::size_t> patch_voice_mode() const override { return {1, 1}; }
    void set_voice_mode(std::uint8_t, std::size_t) override {}
    void set_master_clock(bool, bool, double, double) override {}
    void set_clocks_on_master(bool) override {}
    double clock_tempo() const override { return 120.0; }
    double clock_beats() const override { return 0.0; }
    bool clock_running() const override { return false; }
    std::size_t variation() const override { return 0; }
    void set_variation(std::size_t) override {}
    void set_morph(std::size_t, float) override {}
    std::span<const float> dials(std::size_t) const override { return {}; }
    void set_dials(std::size_t, std::span<const float>) override {}
    float rate() const override { return rate_; }
    std::span<const rovivev::module::Sent> sent() const override { return {}; }
    std::size_t take_moved(Moves&) override { return 0; }
    std::shared_ptr<const rovivev::Lights> lights() const override { return nullptr; }

private:
    float rate_;
};

class SilentDecoder final : public MidiDecoder {
public:
    void set_mpe(bool) override {}
    void handle(Engine&, const MidiMessage&) override {}
};

class Kit final : public EngineKit {
public:
    Built build(rovivev::patch::Patch, std::size_t, std::size_t, float rate) const override {
        return {std::make_unique<Silent>(rate), {}};
    }
    std::unique_ptr<MidiDecoder> midi_in() const override {
        return std::make_unique<SilentDecoder>();
    }
};

} // namespace

const EngineKit& synth_kit() {
    static const Kit kit;
    return kit;
}

} // namespace kelplugin
