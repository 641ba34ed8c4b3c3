/*
 * Supplies fixed look-up tables for the display code: LFO_CLOCK turns a quarter of a knob value
 * into text, and DELAY_STEPS gives the step number passed on to delay_time.
 */
#include "kelplugin/editor/values.hpp"

namespace kelplugin::editor::display_tables {

const std::array<std::string_view, 32> DELAY_CLOCK = {
    "1/64T", "1/64",  "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/16", "1/8T", "1/8T",
    "1/16D", "1/16D", "1/8",   "1/8",   "1/4T", "1/4T",  "1/8D",  "1/8D", "1/4",  "1/4",  "1/2T",
    "1/2T",  "1/4D",  "1/4D",  "1/2",   "1/2",  "1/1T",  "1/2D",  "1/1",  "1/1D", "2/1",
};

// lfo_rate indexes this with v / 4, so the 32 entries cover 0 to 127.
const std::array<std::string_view, 32> LFO_CLOCK = {
    "64/1",  "48/1", "32/1", "24/1",  "16/1",  "12/1", "8/1",   "6/1",   "4/1",  "3/1",   "2/1",
    "1/1D",  "1/1",  "1/2D", "1/1T",  "1/2",   "1/4D", "1/2T",  "1/4",   "1/8D", "1/4T",  "1/8",
    "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64", "1/64T",
};

const std::array<std::string_view, 12> NOTE_NAMES = {"A",  "Bb", "B", "C",  "C#", "D",
                                                     "D#", "E",  "F", "F#", "G",  "G#"};

// steps_at caps its index at 6, the last entry.
const std::array<int, 7> DELAY_STEPS = {4, 19, 76, 378, 756, 1512, 2041};

} // namespace kelplugin::editor::display_tables
