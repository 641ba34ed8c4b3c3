/*
 * Turns short calls into the Item, Face and Display values that panel tables are made of. Several
 * builders make the same type and differ just in a field they fix, such as the direction of a jack
 * or the orientation of a line. The builders are constexpr and keep no state, so whole tables can
 * be built at compile time. A display table and an item list meet through the parameter number,
 * which is the index in the first and the leading argument of the controls in the second.
 */
#pragma once

// Short builders that keep the panel tables readable: one line per item.

#include "kelplugin/editor/panels.hpp"

namespace kelplugin::editor::panels::build {

using icons::Face;

// Holds the place of a parameter that has no display kind, so that the entries after it keep their
// index.
inline constexpr Display none{};

constexpr Display show(std::uint8_t kind) {
    return {kind, {}, 0};
}
// The last field counts the dependencies given, so the padding 0 in the second slot can be told
// from a real dependency 0.
constexpr Display show(std::uint8_t kind, std::uint8_t d1) {
    return {kind, {d1, 0}, 1};
}
constexpr Display show(std::uint8_t kind, std::uint8_t d1, std::uint8_t d2) {
    return {kind, {d1, d2}, 2};
}
// A dependency on mode selector n.
constexpr std::uint8_t mode(std::uint8_t n) {
    // The sum is an int that is narrowed on return, so a total above 255 wraps without a compile
    // error.
    return mode_dependency + n;
}

constexpr Face icon(std::uint8_t kind) {
    return Face::icon(kind);
}
constexpr Face text(std::string_view label) {
    return Face::text(label);
}

// Unscoped, so tables can write medium bare after using namespace build. The values run from 0 to
// 6 in this order, and inserting a size in the middle renumbers those after it.
enum Size : std::uint8_t { small, medium, big, reset, reset_medium, slider, seq_slider };

constexpr Item in(std::uint8_t index, std::int16_t x, std::int16_t y) {
    return Jack{index, 1, x, y};
}
constexpr Item out(std::uint8_t index, std::int16_t x, std::int16_t y) {
    return Jack{index, 0, x, y};
}
constexpr Item knob(std::uint8_t param, Size size, std::int16_t x, std::int16_t y) {
    return Knob{param, size, x, y};
}
// The power button of a module.
constexpr Item on(std::uint8_t param, std::int16_t x, std::int16_t y, std::uint16_t width) {
    // Passes the number 0 where toggle and push pass the character '0', and leaves the label
    // empty.
    return Switch{param, 0, false, x, y, width, {}};
}
constexpr Item toggle(std::uint8_t param, std::int16_t x, std::int16_t y, std::uint16_t width,
                      std::string_view label) {
    return Switch{param, '0', false, x, y, width, label};
}
constexpr Item push(std::uint8_t param, std::int16_t x, std::int16_t y, std::uint16_t width,
                    std::string_view label) {
    return Switch{param, '0', true, x, y, width, label};
}
// A span doesn't own its faces, so pass a named array that outlives the item, not a temporary.
// Leaving the argument out gives an empty span.
constexpr Item cycle(std::uint8_t param, std::int16_t x, std::int16_t y, std::uint16_t width,
                     std::span<const Face> faces = {}) {
    return Cycle{param, x, y, width, faces};
}
constexpr Item row(std::uint8_t param, std::uint8_t count, std::int16_t x, std::int16_t y,
                   std::uint16_t pitch, std::span<const Face> faces = {}) {
    return Choices{param, count, false, x, y, pitch, faces};
}
constexpr Item column(std::uint8_t param, std::uint8_t count, std::int16_t x, std::int16_t y,
                      std::uint16_t pitch, std::span<const Face> faces = {}) {
    return Choices{param, count, true, x, y, pitch, faces};
}
constexpr Item grid(std::uint8_t param, std::uint8_t columns, std::uint8_t rows, std::int16_t x,
                    std::int16_t y, std::uint16_t pitch, std::span<const Face> faces = {}) {
    return Grid{param, columns, rows, x, y, pitch, faces};
}
constexpr Item steps(std::uint8_t param, std::int16_t x, std::int16_t y) {
    return Steps{param, false, x, y};
}
constexpr Item stacked(std::uint8_t param, std::int16_t x, std::int16_t y) {
    return Steps{param, true, x, y};
}
constexpr Item shape(std::uint8_t param, std::int16_t x, std::int16_t y) {
    return Shape{param, x, y};
}
constexpr Item selector(std::uint8_t mode, std::uint8_t count, std::int16_t x, std::int16_t y,
                        std::uint16_t width, std::uint16_t height,
                        std::span<const Face> faces = {}) {
    return Mode{mode, count, x, y, width, height, faces};
}
constexpr Item value(std::uint8_t param, std::int16_t x, std::int16_t y, std::uint16_t width,
                     std::uint8_t code) {
    return Value{param, x, y, width, code};
}
constexpr Item label(std::uint8_t size, std::int16_t x, std::int16_t y, std::string_view text) {
    return Text{size, x, y, text};
}
constexpr Item hline(std::int16_t x, std::int16_t y, std::int16_t length, bool thick = false) {
    return Line{0, thick, x, y, length};
}
constexpr Item vline(std::int16_t x, std::int16_t y, std::int16_t length, bool thick = false) {
    return Line{1, thick, x, y, length};
}
constexpr Item box(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    return Box{x, y, width, height};
}
constexpr Item lamp(std::uint8_t number, std::int16_t x, std::int16_t y) {
    return Light{number, 0, x, y};
}
constexpr Item bar_lamp(std::uint8_t number, std::int16_t x, std::int16_t y) {
    return Light{number, 1, x, y};
}
constexpr Item meter(std::uint8_t number, std::int16_t x, std::int16_t y) {
    return LevelBar{number, x, y};
}

} // namespace kelplugin::editor::panels::build
