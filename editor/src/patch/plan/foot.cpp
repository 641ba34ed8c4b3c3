// Footer rows of jacks below a panel's controls.

#include "kelplugin/editor/patch/plan.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

// A row runs from x = 4 to x = 251, the two edges used in foot().
constexpr float row_room = 247.0f;

struct Rows {
    std::vector<float> widths;       // of each jack
    std::vector<std::size_t> row_of; // of each jack
    std::vector<float> row_widths;   // of each row
};

// Cuts one side into rows: a jack joins the current row while the row's jack
// widths stay within the room.
Rows cut(std::span<const std::string_view> names) {
    Rows rows;
    for (std::string_view name : names) {
        float w = jack_width(name);
        // An empty side gets no row at all. Widths of 100, 100 and 60 make two rows, since 200 +
        // 60 is over 247. One jack always fits a row because jack_width() stops at 247.
        if (rows.row_widths.empty() || rows.row_widths.back() + w > row_room)
            rows.row_widths.push_back(0.0f);
        rows.row_widths.back() += w;
        rows.widths.push_back(w);
        rows.row_of.push_back(rows.row_widths.size() - 1);
    }
    return rows;
}

float total(const Rows& rows) {
    float sum = 0.0f;
    for (float w : rows.widths)
        sum += w;
    return sum;
}

float centre_y(float top, std::size_t row) {
    return top + jack_pitch * static_cast<float>(row) + 19.0f;
}

} // namespace

// Inputs fill rows from the left and outputs end at the right edge. Both sides share one row if
// everything fits, else the outputs start below the last input row.
Footer foot(std::span<const std::string_view> inputs, std::span<const std::string_view> outputs,
            float top) {
    Rows in = cut(inputs);
    Rows out = cut(outputs);
    float sum = total(in) + total(out);
    // The gap of 8 between the sides counts only when both have jacks.
    if (!inputs.empty() && !outputs.empty())
        sum += 8.0f;
    bool shared = sum <= row_room;
    std::size_t first_out = shared ? 0 : in.row_widths.size();

    Footer f;
    // When shared, each side has at most one row, so the larger count is 1, or 0 without any
    // jacks.
    f.rows = shared ? std::max(in.row_widths.size(), out.row_widths.size())
                    : in.row_widths.size() + out.row_widths.size();
    float x = 4.0f;
    for (std::size_t i = 0; i < in.widths.size(); ++i) {
        if (i > 0 && in.row_of[i] != in.row_of[i - 1])
            x = 4.0f;
        f.inputs.push_back({x + in.widths[i] / 2.0f, centre_y(top, in.row_of[i])});
        x += in.widths[i];
    }
    for (std::size_t i = 0; i < out.widths.size(); ++i) {
        // Each output row starts where its last jack will end at 251: a row 60 wide starts at 191.
        if (i == 0 || out.row_of[i] != out.row_of[i - 1])
            x = 251.0f - out.row_widths[out.row_of[i]];
        f.outputs.push_back({x + out.widths[i] / 2.0f, centre_y(top, first_out + out.row_of[i])});
        x += out.widths[i];
    }
    return f;
}

} // namespace kelplugin::editor::patch
