#pragma once

// The texts knobs show for their values: the legacy read-outs (79 display
// kinds fed with the knob value and up to two other values of the module),
// the inner knob's text for a composite's exported knob, and the parameter
// description's text for every other knob. Compact: "440Hz", "12.5m", "-6.0dB".

#include "kelplugin/editor/panels.hpp"

#include "rovivev/patch/patch.hpp"
#include "rovivev/spec/spec.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin::editor::display_tables {

// Clock-synced delay lengths and LFO periods, indexed by knob value div 4.
extern const std::array<std::string_view, 32> DELAY_CLOCK;
extern const std::array<std::string_view, 32> LFO_CLOCK;

// Note names indexed by (note + 3) mod 12, "A" first.
extern const std::array<std::string_view, 12> NOTE_NAMES;

// Samples per knob step at 96 kHz, indexed by a delay range setting (above 6
// counts as 6).
extern const std::array<int, 7> DELAY_STEPS;

} // namespace kelplugin::editor::display_tables

namespace kelplugin::editor::values {

// A decimal number as the read-outs print it.
class C {
public:
    explicit C(double value) : value_(value) {}

    // Exactly `decimals` decimals, after rounding value × 10^decimals to a whole
    // number, halves away from zero.
    std::string fixed(int decimals) const;
    // The same with a sign always shown ("+" for zero and above).
    std::string signed_fixed(int decimals) const;
    // The plain number, as short as it reads back exactly.
    std::string plain() const;

private:
    double value_;
};

// The formatting pieces of the display kinds (v a knob value).
std::string percent(int v);
std::string bipolar(int v);
std::string half(int v);
std::string range(int v);
std::string note(int n);
std::string rate(double hz);
std::string freq_a(double x, std::string_view unit);
std::string freq_b(double hz);
std::string time_a(double seconds);
std::string time_b(double seconds);
std::string time_c(double seconds);
std::string time_d(double seconds);
std::string delay_time(int v, int steps, int mode);

// Display kind 0..78 of knob value v with the dependency values (d1, d2; 0 when
// absent). Trimmed; possibly empty. Kinds above 78 give the empty text.
std::string text(std::uint8_t kind, std::uint8_t v, std::span<const std::uint8_t> dependencies);

// A legacy knob display of a module: gathers the dependency values from the
// patch (in `variation`) and calls `text` with the value rounded to 0..255.
std::string show_text(const rovivev::patch::ModuleInst& module, const rovivev::patch::Patch& patch,
                      std::uint64_t variation, const panels::Display& display, float value);

// The text of any knob of any module.
std::string value_text(const rovivev::patch::ModuleInst& module, const rovivev::patch::Patch& patch,
                       std::uint64_t variation, std::uint64_t knob,
                       const rovivev::spec::ParamSpec& param, float value);

} // namespace kelplugin::editor::values
