#pragma once

// "kel/NoteOut": sends a monophonic note stream as MIDI.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::note_out {

class NoteOut final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 0; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override;
    // Ends a sounding note, so that a voice started afresh or a module about to
    // be dropped leaves no note hanging; the note-off waits in the queue for
    // the next take_midi.
    void reset() override { end_note(); }
    bool sends_midi() const override { return true; }
    void take_midi(module::MidiSink sink) override { outbox_.drain(sink); }

private:
    void end_note();

    module::Outbox outbox_;
    std::uint8_t channel_ = 0;
    bool pitch_patched_ = false;
    bool gate_patched_ = false;
    bool velocity_patched_ = false;
    bool note_on_ = false;
    std::uint8_t note_ = 60;
    Schmitt gate_;
};

} // namespace rovivev::modules::kel::note_out
