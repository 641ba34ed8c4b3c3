#pragma once

// The engine's side of a native module instance. Unpatched inputs named
// V/Oct, Gate and Vel (or Velocity) read the voice's pitch in volts, gate and
// velocity (times 10). tick, set_param, reset, lights and midi neither lock nor
// allocate; making and dropping the module happen off the audio thread.

#include "native_host/library.hpp"
#include "native_host/views.hpp"

#include "rovivev/module.hpp"
#include "rovivev/modules/faust/key_inputs.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace native_host {

class NativeModule final : public rovivev::module::Module {
public:
    // Takes over `instance`, made by the library's new function for a kind
    // with this spec; `takes_midi` when the kind's interface asks for MIDI.
    NativeModule(std::shared_ptr<const Library> library, void* instance,
                 const rovivev::spec::Spec& spec, bool takes_midi);
    ~NativeModule() override;
    NativeModule(const NativeModule&) = delete;
    NativeModule& operator=(const NativeModule&) = delete;

    std::size_t n_in() const override { return inputs_.size(); }
    std::size_t n_out() const override { return output_count_; }
    void tick(std::span<const float> in, std::span<float> out,
              const rovivev::Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    std::optional<std::string> set_text(std::string_view text) override;
    void reset() override;
    void set_connected(std::span<const bool> connected) override;
    bool takes_midi() const override { return midi_ != nullptr; }
    void midi(std::span<const std::uint8_t> message) override;
    std::size_t n_lights() const override { return light_count_; }
    void lights(std::span<float> out) override;
    std::uint64_t view() const override { return view_; }

private:
    std::vector<float> inputs_;
    rovivev::modules::faust::KeyInputs keys_;
    std::vector<bool> keyboard_inputs_;
    std::shared_ptr<const Library> library_;
    void* instance_;
    std::size_t param_count_;
    std::size_t output_count_;
    std::uint32_t light_count_ = 0;
    std::uint64_t view_ = 0;
    kelvane_module_midi_fn midi_ = nullptr;
};

} // namespace native_host
