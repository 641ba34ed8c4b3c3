// The legacy read-outs against texts worked out apart from this code
// (fixtures/display_texts.py), and the table's own telling cases.

#include "kelplugin/editor/values.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

using kelplugin::editor::values::C;
using kelplugin::editor::values::text;

namespace {

// Narrows each argument to a byte, the form the table takes, so a test can write plain ints. Kind
// 255 and values up to 255 arrive unchanged, and a larger number would wrap.
std::string shown(int kind, int v, int d1 = 0, int d2 = 0) {
    const std::array<std::uint8_t, 2> deps = {static_cast<std::uint8_t>(d1),
                                              static_cast<std::uint8_t>(d2)};
    return text(static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(v), deps);
}

} // namespace

// Each row holds a kind, a value and two dependencies, then the expected text, parted by tabs. The
// row count and the per-kind flags at the end keep a short or partly missing fixture from passing
// unnoticed.
TEST(legacy_panels_texts, every_kind_matches_the_worked_out_texts) {
    std::ifstream in(KEL_EDITOR_TESTS "/fixtures/display_texts.tsv");
    ASSERT_TRUE(in) << "no " KEL_EDITOR_TESTS "/fixtures/display_texts.tsv";
    std::string line;
    int rows = 0;
    bool kinds[79] = {};
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int kind = 0, v = 0, d1 = 0, d2 = 0;
        fields >> kind >> v >> d1 >> d2;
        std::string expected;
        // Finds the fourth tab, which ends the second dependency's column. The text is cut from
        // the line instead of being read from the stream, since it may hold spaces, which would
        // end a stream read early. A row without that tab expects an empty text.
        const auto tab =
            line.find('\t', line.find('\t', line.find('\t', line.find('\t') + 1) + 1) + 1);
        if (tab != std::string::npos)
            expected = line.substr(tab + 1);
        EXPECT_EQ(shown(kind, v, d1, d2), expected)
            << "kind " << kind << " v " << v << " d1 " << d1 << " d2 " << d2;
        kinds[kind] = true;
        ++rows;
    }
    // At least 553 rows, which is seven for each of 79 kinds on average; the loop below asks for
    // one or more of each kind.
    EXPECT_GT(rows, 79 * 7 - 1);
    for (int k = 0; k < 79; ++k)
        EXPECT_TRUE(kinds[k]) << "no fixture rows for kind " << k;
}

TEST(legacy_panels_texts, telling_cases) {
    struct Case {
        int kind, v, d1, d2;
        const char* text;
    };
    // Picked for ends and exceptions. Kind 1 reads 65 as 65/64, or 101.6%, but shows 127 as a full
    // 200%, not 198.4%. Kind 76 has a name for 20 and an empty text from 21 on. Kinds 79 and 255
    // lie past the table and give an empty text.
    const Case cases[] = {
        {49, 76, 64, 0, "+12 +0"}, {49, 0, 64, 3, "0 Hz"},     {49, 40, 64, 3, "1:25 +0"},
        {49, 70, 64, 3, "7:1 +0"}, {49, 40, 0, 3, "1:25 -50"}, {1, 64, 0, 0, "100%"},
        {1, 65, 0, 0, "101.6%"},   {1, 127, 0, 0, "200%"},     {23, 32, 0, 0, "I1:64"},
        {24, 96, 0, 0, "O2:64"},   {32, 0, 0, 0, "1.0:1"},     {32, 34, 0, 0, "9.5:1"},
        {32, 35, 0, 0, "10:1"},    {32, 127, 0, 0, "385:1"},   {66, 48, 4, 0, "1/1"},
        {69, 127, 6, 0, "2.700s"}, {69, 127, 9, 0, "2.700s"},  {29, 64, 0, 0, "-6.0dB"},
        {26, 0, 0, 0, "-8.0dB"},   {14, 0, 0, 0, "-180"},      {14, 127, 0, 0, "177"},
        {17, 127, 0, 0, "100%"},   {20, 0, 0, 0, "1%"},        {20, 127, 0, 0, "98%"},
        {33, 60, 0, 0, "C4"},      {33, 69, 0, 0, "A4"},       {33, 0, 0, 0, "C-1"},
        {33, 70, 0, 0, "Bb4"},     {67, 64, 0, 0, "--"},       {67, 64, 1, 1, "Master"},
        {67, 64, 1, 0, "120BPM"},  {71, 0, 1, 0, "1/64T"},     {71, 127, 2, 0, ""},
        {72, 127, 1, 9, "2/1"},    {68, 6, 0, 0, ""},          {76, 21, 0, 0, ""},
        {76, 20, 0, 0, "SlotD"},   {77, 17, 0, 0, "Keyb"},     {78, 9, 0, 0, ""},
        {78, 8, 0, 0, "OE"},       {79, 64, 0, 0, ""},         {255, 64, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.kind, c.v, c.d1, c.d2), c.text)
            << "kind " << c.kind << " v " << c.v << " d1 " << c.d1 << " d2 " << c.d2;
}

// Values up to 255 reach the table when a knob is stored past 127.
TEST(legacy_panels_texts, values_past_the_knob_range_stay_within_the_lists) {
    for (int kind = 0; kind < 79; ++kind)
        for (int v = 128; v < 256; ++v)
            for (int d : {0, 1, 2, 4, 255}) {
                // Both dependencies take the same value, 255 included, which is far past the lists
                // they may pick from.
                const std::string s = shown(kind, v, d, d);
                EXPECT_EQ(s.find("nan"), std::string::npos) << kind << " " << v;
            }
}

TEST(legacy_panels_texts, millisecond_forms_lose_their_alignment) {
    // Kind 58 right-aligns short times in four characters; the result is trimmed.
    EXPECT_EQ(shown(58, 0), "0.5m");
    EXPECT_EQ(shown(58, 127), "45.0s");
}

// 0.25, 2.5 and 1.25 are exact in binary, so they are true ties: rounding to even would give 0.2,
// 2 and 1.2 instead.
TEST(legacy_panels_texts, decimals_round_halves_away_from_zero) {
    EXPECT_EQ(C(0.25).fixed(1), "0.3");
    EXPECT_EQ(C(-0.25).fixed(1), "-0.3");
    EXPECT_EQ(C(2.5).fixed(0), "3");
    EXPECT_EQ(C(-2.5).fixed(0), "-3");
    EXPECT_EQ(C(1.005).fixed(2), "1.00"); // 1.005 is stored just below the half
    EXPECT_EQ(C(0.0).signed_fixed(1), "+0.0");
    EXPECT_EQ(C(-1.25).signed_fixed(1), "-1.3");
    EXPECT_EQ(C(440.0).plain(), "440");
    EXPECT_EQ(C(0.1).plain(), "0.1");
}

TEST(legacy_panels_texts, single_precision_bounds_pick_the_next_form) {
    using namespace kelplugin::editor::values;
    // Just under 1000 Hz prints as 1000 in single precision: the kHz form.
    EXPECT_EQ(freq_a(999.99999, "Hz"), "1.00kHz");
    EXPECT_EQ(freq_a(999.9, "Hz"), "999.9Hz");
    EXPECT_EQ(freq_a(0.05, "s"), "50.0ms");
    EXPECT_EQ(freq_b(0.005), "5.000mHz");
    EXPECT_EQ(freq_b(12345.0), "12.35kHz");
    // 0.9996 already takes the seconds form, where two decimals make it 1.00.
    EXPECT_EQ(time_a(0.9996), "1.00s");
    EXPECT_EQ(time_b(0.0095), "9.5m");
    EXPECT_EQ(time_c(9.99), "9.99s");
    // Two decimals would print 10.00 here, so the form with one decimal is taken; 9.99 above still
    // keeps two.
    EXPECT_EQ(time_c(9.9951), "10.0s");
    EXPECT_EQ(time_d(0.002), "2.00m");
    // A rate below one turn a second is shown as its period: 1 / 0.05 is 20 seconds.
    EXPECT_EQ(rate(0.05), "20.0s");
    EXPECT_EQ(delay_time(10, 4, 0), "0.43m");
    EXPECT_EQ(delay_time(10, 4, 2), "");
}
