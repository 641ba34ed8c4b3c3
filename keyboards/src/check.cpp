/*
 * Tests a parsed definition against the rules the keyboard relies on and returns the first broken
 * one as a message, or nothing when all hold; the definition's own fields come before its keys,
 * which are tried in index order.
 */
#include "read.hpp"

#include <string>

namespace keyboards {

namespace {

std::optional<Error> check_key(const Key& k, std::size_t i) {
    const std::string at = "key " + std::to_string(i);
    // Each has_value() counts as 0 or 1, so a key with both note and cc gives 2, one with none
    // gives 0, and both are refused.
    const int kinds = int{k.note.has_value()} + int{k.cc.has_value()} + int{k.action.has_value()};
    if (kinds != 1)
        return Error{at + ": needs exactly one of note, cc, action"};
    // Unset values pass; a key without a channel takes the definition's, which check() limits to
    // 15 itself.
    if ((k.note && *k.note > 127) || (k.cc && *k.cc > 127) || (k.channel && *k.channel > 15))
        return Error{at + ": note and cc are 0..127, channel 0..15"};
    if (const auto* r = std::get_if<Rect>(&k.shape)) {
        // Written so that a NaN extent fails too.
        if (!(r->width > 0.0f && r->height > 0.0f))
            return Error{at + ": a rect needs a width and height above 0"};
    } else if (std::get<Polygon>(k.shape).corners.size() < 3) {
        // Shape has just two alternatives, so std::get cannot throw once the Rect test has failed.
        return Error{at + ": a polygon needs 3 corners or more"};
    }
    return std::nullopt;
}

} // namespace

std::optional<Error> check(const KeyboardDef& def) {
    // A definition without a format is accepted; only a different one is refused.
    if (def.format && *def.format != "kelvane-keyboard")
        return Error{"format Some(" + quoted(*def.format) + "): not a keyboard file"};
    if (def.version != 1)
        return Error{"version " + std::to_string(def.version) + ": this build reads version 1"};
    // Negated for NaN as well: it compares false with 0, so it is refused.
    if (!(def.size[0] > 0.0f && def.size[1] > 0.0f))
        return Error{"size: width and height must be above 0"};
    if (def.channel > 15)
        return Error{"channel " + std::to_string(def.channel) + ": 0..15"};
    for (std::size_t i = 0; i < def.keys.size(); ++i)
        if (auto e = check_key(def.keys[i], i))
            return e;
    return std::nullopt;
}

} // namespace keyboards
