/*
 * Builds the event lists of whole drags and checks that their outcome does not depend on where
 * frames fall between the events. The comparison hands a list to a caller's function, first with a
 * frame after each event, then once for each possible cut, and gathers the outcomes that stray
 * from the first. Each stray one is put into words for a test's message.
 */
#include "kelvane_ui/testing/drags.hpp"

#include "kelvane_ui/testing/frame_driver.hpp"

#include <cmath>

namespace kelvane_ui::testing {

using namespace gui;

namespace {

// Eight moves of a tenth of `s` each, and the release, with `m` held.
std::vector<Event> small_moves(Vec2 a, Vec2 s, Modifiers m = {}) {
    // The release repeats the last move's place, so it adds no travel: with a step of 20 points
    // the moves lie 2 apart and end, like the release, 16 from the press.
    std::vector<Event> out{FrameDriver::press(a, PointerButton::primary, m)};
    for (int i = 1; i <= 8; ++i)
        out.push_back(FrameDriver::move(a + s * (0.1f * static_cast<float>(i)), m));
    out.push_back(FrameDriver::release(a + s * 0.8f, PointerButton::primary, m));
    return out;
}

} // namespace

std::vector<DragBatch> drag_batches(Vec2 a, Vec2 s, Vec2 away) {
    using F = FrameDriver;
    // The third batch moves to two steps but releases at three, so only the release tells of the
    // last step. The fourth comes back from three steps to one, and its move to `away` follows the
    // release.
    return {
        {"press, moves, release",
         {F::press(a), F::move(a + s), F::move(a + s * 2), F::move(a + s * 3),
          F::release(a + s * 3)}},
        {"onto the widget, then the drag",
         {F::move(a - s * 0.25f), F::move(a), F::press(a), F::move(a + s), F::move(a + s * 2),
          F::release(a + s * 2)}},
        {"let go a move beyond the last",
         {F::press(a), F::move(a + s), F::move(a + s * 2), F::release(a + s * 3)}},
        {"there and back, then away",
         {F::press(a), F::move(a + s * 3), F::move(a + s), F::release(a + s), F::move(away)}},
        {"small moves, the first ones inside the click distance", small_moves(a, s)},
    };
}

std::vector<DragBatch> shift_drag_batches(Vec2 a, Vec2 s) {
    using F = FrameDriver;
    constexpr Modifiers shift{false, false, true};
    constexpr Modifiers none{};
    // Modifier changes are events of their own, and the pointer events around them carry the same
    // state: in the first batch the moves to one and two steps have Shift, the one to three has
    // not.
    return {
        {"Shift let go before the last move",
         {F::held(shift), F::press(a, PointerButton::primary, shift), F::move(a + s, shift),
          F::move(a + s * 2, shift), F::held(none), F::move(a + s * 3), F::release(a + s * 3)}},
        {"Shift pressed mid-drag",
         {F::press(a), F::move(a + s), F::held(shift), F::move(a + s * 2, shift),
          F::move(a + s * 3, shift), F::release(a + s * 3, PointerButton::primary, shift),
          F::held(none)}},
        {"Shift let go after the release",
         {F::held(shift), F::press(a, PointerButton::primary, shift), F::move(a + s, shift),
          F::move(a + s * 2, shift), F::release(a + s * 2, PointerButton::primary, shift),
          F::held(none)}},
        {"small moves with Shift held", small_moves(a, s, shift)},
    };
}

CutsCompared compare_cuts(const std::vector<Event>& events, const DragResult& result,
                          float tolerance) {
    CutsCompared out;
    // One entry per gap: five events need four. The check for an empty list keeps 0 - 1 from
    // wrapping to a huge size.
    out.paced = result(events, std::vector<bool>(events.empty() ? 0 : events.size() - 1, true));
    // `result` is called anew for each cut, so it must start from the same state each time. The
    // ten events of small_moves make 512 calls.
    for (const std::vector<bool>& cuts : every_cut(events.size())) {
        const float got = result(events, cuts);
        // The negated `<=` also lists a NaN, for which a plain `>` would be false.
        if (!(std::abs(got - out.paced) <= tolerance))
            out.differ.push_back(std::to_string(got) + " with frames " + shown_cut(events, cuts));
    }
    return out;
}

namespace {

std::string shown_modifiers(const Event& e) {
    Modifiers m;
    if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
        m = b->modifiers;
    else if (const auto* p = std::get_if<event::PointerMoved>(&e))
        m = p->modifiers;
    else if (const auto* c = std::get_if<event::ModifiersChanged>(&e))
        m = c->modifiers;
    if (std::holds_alternative<event::ModifiersChanged>(e) && !m.any())
        return " none";
    std::string out;
    if (m.ctrl)
        out += "+ctrl";
    if (m.alt)
        out += "+alt";
    if (m.shift)
        out += "+shift";
    return out;
}

} // namespace

std::string shown_cut(const std::vector<Event>& events, const std::vector<bool>& cuts) {
    std::string out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The mark before event i belongs to cuts[i - 1]: press, move, release with cuts {true,
        // false} gives "press | move, release". A missing entry counts as no frame, as in feed.
        if (i > 0)
            out += i - 1 < cuts.size() && cuts[i - 1] ? " | " : ", ";
        const Event& e = events[i];
        if (const auto* b = std::get_if<event::PointerButtonEvent>(&e))
            out += b->pressed ? "press" : "release";
        else if (std::holds_alternative<event::PointerMoved>(e))
            out += "move";
        else if (const auto* k = std::get_if<event::KeyEvent>(&e))
            out += std::string(key_name(k->key)) + (!k->pressed ? " up"
                                                    : k->repeat ? " repeat"
                                                                : "");
        else if (std::holds_alternative<event::Text>(e))
            out += "text";
        else if (std::holds_alternative<event::Wheel>(e))
            out += "wheel";
        else if (std::holds_alternative<event::ModifiersChanged>(e))
            out += "modifiers";
        else
            out += "event";
        out += shown_modifiers(e);
    }
    return out;
}

} // namespace kelvane_ui::testing
