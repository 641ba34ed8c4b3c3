#pragma once

// Texts for tests of what the kit shows.

#include <string>

namespace kelvane_ui::testing {

// A summary of 200 characters, as a published module may have: on one line,
// at the size of hover texts, it would be about 1320 points wide, wider than a
// window of 1280.
inline std::string wide_summary() {
    std::string text;
    while (text.size() < 200)
        text += "Warm Granular Cloud: Scatters Grains Of The Input Over Time And Pitch, With "
                "Freeze, Reverse, Spray And Stereo Width, All Moved By Macro Knobs, Without Being "
                "Cut At The Right Edge Of The Window Here. ";
    text.resize(200);
    return text;
}

} // namespace kelvane_ui::testing
