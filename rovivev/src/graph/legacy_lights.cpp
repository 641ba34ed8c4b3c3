/*
 * Maps a legacy module type number to the fixed list of lights it shows, built wholly at compile
 * time. Small helpers fill in the light descriptions, named arrays group them, and one table ties
 * type numbers to arrays, several types often sharing one. Graph::add() asks for the list when a
 * legacy module reports no lights of its own, and gives each meter entry a stored value.
 */
#include "rovivev/graph/graph.hpp"

namespace rovivev::graph {

namespace {

using L = LightDesc;

// This helper and the four after it differ only in kind: rounding stays off, the scale is 1 and b
// is 0.
constexpr L out_led(std::uint8_t a) {
    return {L::output_led, false, 1.0f, a, 0};
}
constexpr L in_led(std::uint8_t a) {
    return {L::input_led, false, 1.0f, a, 0};
}
constexpr L level(std::uint8_t a) {
    return {L::output_level, false, 1.0f, a, 0};
}
constexpr L out_meter(std::uint8_t a) {
    return {L::output_meter, false, 1.0f, a, 0};
}
constexpr L in_meter(std::uint8_t a) {
    return {L::input_meter, false, 1.0f, a, 0};
}
// The parameters come in another order than the fields: scale is passed before rounding but stored
// after it.
constexpr L step(std::uint8_t a, float scale, bool rounding, std::uint8_t b) {
    return {L::step_led, rounding, scale, a, b};
}

constexpr L in_meters_4[] = {in_meter(0), in_meter(1), in_meter(2), in_meter(3)};
constexpr L in_meters_2[] = {in_meter(0), in_meter(1)};
constexpr L out_leds_2[] = {out_led(0), out_led(1)};
// In the names of single lights the number is the port, here input 1; in the plural names it is
// how many there are.
constexpr L in_led_1[] = {in_led(1)};
constexpr L out_meter_0[] = {out_meter(0)};
constexpr L level_0[] = {level(0)};
constexpr L mux18[] = {step(1, 1.0f / 64, false, 0), step(1, 1.0f / 64, false, 1),
                       step(1, 1.0f / 64, false, 2), step(1, 1.0f / 64, false, 3),
                       step(1, 1.0f / 64, false, 4), step(1, 1.0f / 64, false, 5),
                       step(1, 1.0f / 64, false, 6), step(1, 1.0f / 64, false, 7)};
constexpr L out_led_0[] = {out_led(0)};
constexpr L out_meters_2[] = {out_meter(0), out_meter(1)};
constexpr L in_led_0[] = {in_led(0)};
// The eight entries share a = 8 and differ only in b, from 0 to 7. The scale is 9/256, which a
// float holds exactly.
constexpr L mux81x[] = {step(8, 0.03515625f, true, 0), step(8, 0.03515625f, true, 1),
                        step(8, 0.03515625f, true, 2), step(8, 0.03515625f, true, 3),
                        step(8, 0.03515625f, true, 4), step(8, 0.03515625f, true, 5),
                        step(8, 0.03515625f, true, 6), step(8, 0.03515625f, true, 7)};
constexpr L out_led_1[] = {out_led(1)};
constexpr L out_leds_8[] = {out_led(0), out_led(1), out_led(2), out_led(3),
                            out_led(4), out_led(5), out_led(6), out_led(7)};
constexpr L in_led_2[] = {in_led(2)};
constexpr L mux81[] = {step(8, 1.0f / 64, false, 0), step(8, 1.0f / 64, false, 1),
                       step(8, 1.0f / 64, false, 2), step(8, 1.0f / 64, false, 3),
                       step(8, 1.0f / 64, false, 4), step(8, 1.0f / 64, false, 5),
                       step(8, 1.0f / 64, false, 6), step(8, 1.0f / 64, false, 7)};
constexpr L out_meters_4[] = {out_meter(0), out_meter(1), out_meter(2), out_meter(3)};
constexpr L level_1[] = {level(1)};
constexpr L out_led_2[] = {out_led(2)};

// The span does not own its lights, so it has to point at arrays that live as long as the program,
// as those above do.
struct Row {
    std::uint8_t type;
    std::span<const L> lights;
};

// A type may appear once to any effect, since the first matching row wins. Type 48 gives two
// output meters, so add() stores meters for its outputs 0 and 1.
constexpr Row rows[] = {
    {3, in_meters_4},    {4, in_meters_2},    {5, out_leds_2},    {17, in_led_1},
    {19, out_meter_0},   {20, level_0},       {21, mux18},        {23, level_0},
    {24, level_0},       {25, level_0},       {26, level_0},      {32, out_meter_0},
    {33, out_meter_0},   {38, out_led_0},     {40, out_meter_0},  {41, level_0},
    {42, out_led_0},     {45, out_meter_0},   {46, level_0},      {48, out_meters_2},
    {52, level_0},       {55, level_0},       {58, in_led_0},     {60, mux81x},
    {64, out_leds_2},    {84, level_0},       {85, out_led_1},    {86, out_leds_8},
    {91, out_leds_2},    {102, out_meter_0},  {103, out_meter_0}, {105, in_led_2},
    {116, out_meter_0},  {119, level_0},      {123, out_meter_0}, {124, mux81},
    {127, out_meters_2}, {130, out_leds_8},   {131, out_leds_8},  {140, out_meters_2},
    {156, out_led_0},    {161, out_meter_0},  {162, out_meter_0}, {169, level_0},
    {170, out_meters_2}, {171, out_meters_4}, {180, in_led_2},    {189, level_1},
    {190, level_0},      {198, out_led_2},    {200, level_0},     {202, level_0},
};

} // namespace

// Searches row by row, so the table need not be sorted. A type without a row gets an empty span,
// which add() keeps as no lights.
std::span<const LightDesc> legacy_lights(std::uint8_t legacy_type) {
    for (const Row& r : rows)
        if (r.type == legacy_type)
            return r.lights;
    return {};
}

} // namespace rovivev::graph
