#pragma once

// Legacy pitch processors: quantise to chosen keys, to steps of n semitones,
// to the intervals of the harmonic series, and scale a pitch.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::note {

namespace key_quant {

// Knobs 0 "Range", 1 "Capture", 2 to 13 the keys E, F, F# ... D#.
class KeyQuant final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    // The semitones above E of the keys that are on, ascending; a fixed array
    // so that turning a key button never allocates.
    std::array<float, 12> allowed_{};
    std::uint8_t count_ = 0;
    std::array<bool, 12> on_{};
    float range_ = 0.9999999f;
    bool capture_ = false;
};

} // namespace key_quant

namespace note_quant {

// Knobs 0 "Range", 1 "Notes" (the step in semitones; 0 passes the pitch).
class NoteQuant final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    float range_ = 1.0f;
    float step_ = 0.0f;
};

} // namespace note_quant

namespace part_quant {

// Knob 0 "Range": one harmonic per 1/256 of input at 126 and above.
class PartQuant final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    std::int64_t range_ = std::int64_t{126} << 16;
};

} // namespace part_quant

namespace note_scaler {

// Knob 0 "Range": scales the pitch by Range/128.
class NoteScaler final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    std::int64_t range_ = 0;
};

} // namespace note_scaler

} // namespace rovivev::modules::note
