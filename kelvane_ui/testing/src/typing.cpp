/*
 * Turns a text into key events and lists the ways frames may divide such events.
 */
#include "kelvane_ui/testing/typing.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <string>

namespace kelvane_ui::testing {

using namespace gui;

std::vector<Event> typed(std::string_view text) {
    std::vector<Event> out;
    for (const char c : text) {
        const Key k = c == '\n' ? Key::Enter : key_from_name(std::string(1, c));
        if (c != '\n')
            out.push_back(FrameDriver::text(std::string(1, c)));
        out.push_back(FrameDriver::key(k));
        out.push_back(FrameDriver::key(k, false));
    }
    return out;
}

std::vector<std::vector<bool>> every_window_cut(const std::vector<Event>& events) {
    // The gaps a frame may fall in.
    std::vector<std::size_t> gaps;
    // Gap i lies after event i. For "a" (text, key down, key up) gap 0 is left out and gap 1
    // stays, which gives the cuts {false, false} and {false, true}.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        const auto* key = std::get_if<event::KeyEvent>(&events[i + 1]);
        if (!(std::holds_alternative<event::Text>(events[i]) && key != nullptr && key->pressed))
            gaps.push_back(i);
    }
    std::vector<std::vector<bool>> out;
    // every_cut counts events, one more than gaps, so each `bits` has one entry per allowed gap;
    // the other gaps stay false.
    for (const std::vector<bool>& bits : every_cut(gaps.size() + 1)) {
        std::vector<bool> cuts(events.empty() ? 0 : events.size() - 1, false);
        for (std::size_t g = 0; g < gaps.size(); ++g)
            cuts[gaps[g]] = bits[g];
        out.push_back(std::move(cuts));
    }
    return out;
}

} // namespace kelvane_ui::testing
