// The legacy read-outs: one case per display kind.

#include "kelplugin/editor/values.hpp"

#include "rovivev/curves.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelplugin::editor::values {

namespace {

using display_tables::DELAY_STEPS;

// Handed to the compress and follow rate curves and used again in smoothing_seconds. Both sides
// must use the same rate, because the coefficient belongs to one sample at that rate.
constexpr double reference_rate = 96000.0;

std::string fixed(double v, int decimals) {
    return C(v).fixed(decimals);
}
std::string signed_fixed(double v, int decimals) {
    return C(v).signed_fixed(decimals);
}
std::string integer(long long v) {
    return std::to_string(v);
}

// Returns an empty string when there is nothing but whitespace. The early return matters, since
// substr would throw if it were given npos as its start.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\n\r\f\v");
    return s.substr(first, last - first + 1);
}

// The two inputs of a device: "I1:127" … "Mute" … "I2:127".
std::string balance(int v, std::string_view one, std::string_view two) {
    const std::string a(one), b(two);
    // The ends and the middle are fixed because the formulas miss them: 0 would give 128, 64 would
    // give 0 and 127 would give 126. In between, 1 reads 126 on the first input, 63 reads 2, and
    // 65 reads 2 on the second.
    if (v == 0)
        return a + ":127";
    if (v == 64)
        return "Mute";
    if (v == 127)
        return b + ":127";
    if (v < 64)
        return a + ":" + integer(128 - 2 * v);
    return b + ":" + integer(2 * v - 128);
}

// Beats per minute of a clock knob.
int tempo(int v) {
    // Three straight pieces that join without a gap: steps of 2 from 24 up to 88 at v 32, steps of
    // 1 up to 152 at v 96, then steps of 2 again up to 214 at v 127.
    if (v < 32)
        return 2 * v + 24;
    if (v < 97)
        return v + 56;
    return 2 * v - 40;
}

double curve_seconds(float seconds) {
    return static_cast<double>(seconds);
}

// Time constant of a one-pole smoother from its per-sample coefficient.
double smoothing_seconds(double r) {
    // After n samples a one-pole smoother still has (1 - r)^n of its distance left. Solving for
    // one hundredth gives n = -2 / log10(1 - r), and dividing by the rate makes that seconds. It
    // needs r strictly between 0 and 1.
    return -2.0 / (reference_rate * std::log10(1.0 - r));
}

// Settings above 6 share the last entry. There is no lower clamp, so a setting must not be
// negative.
int steps_at(int setting) {
    return DELAY_STEPS[static_cast<std::size_t>(std::min(setting, 6))];
}

std::string ratio_text(int v) {
    // One scale with widening steps serves both halves of the knob: 10 to 19 by 1, 20 to 48 by 2,
    // then 50 upwards by 5.
    auto w = [](int u) { return u < 10 ? u + 10 : u < 25 ? 2 * u : 5 * u - 75; };
    // The lower half reads the scale as tenths: 0 gives 1.0:1, 10 gives 2.0:1 and 34 gives 9.5:1.
    // From 35 the same scale starts again as whole numbers, so 35 gives 10:1 and 127 gives 385:1.
    if (v <= 34) {
        const int x = w(v);
        return integer(x / 10) + "." + integer(x % 10) + ":1";
    }
    return integer(w(v - 35)) + ":1";
}

// Here d1 is the fine tune centred on 64, in steps of 1/128 semitone or 0.78125 cents, so 0 means
// -50 cents. d2 chooses the unit shown. Note 69 with centred fine tune is 440 Hz.
std::string tuning(int v, int d1, int d2) {
    const double fine = (d1 - 64) / 128.0;
    const double cents = (d1 - 64) * 0.78125;
    const double n = v + fine;
    const double hz = 440.0 * std::exp2((n - 69.0) / 12.0);
    switch (d2) {
    case 0:
        return (v >= 64 ? "+" : "") + integer(v - 64) + " " + signed_fixed(cents, 0);
    case 1:
        return freq_b(hz);
    case 2: {
        // The factor is one over the frequency of note 64, about 329.63 Hz, so v 64 with centred
        // fine tune reads x1.0000.
        const double r = hz * 0.00303372694141;
        return "x" + fixed(r, r > 10.0 ? 3 : 4);
    }
    case 3:
        // Four zones in order: zero, low frequencies four semitones apart, divisions from 1:32 at
        // v 33 to 1:2 at v 63, then multiples from 1:1 at v 64 to 64:1 at v 127.
        if (v == 0)
            return "0 Hz";
        if (v <= 32)
            return fixed(0.21484375 * std::exp2((fine + 4.0 * v - 73.0) / 12.0), 3) + "Hz";
        if (v <= 63)
            return "1:" + integer(65 - v) + " " + signed_fixed(cents, 0);
        return integer(v - 63) + ":1 " + signed_fixed(cents, 0);
    default:
        if (v == 0)
            return "0 Hz";
        return fixed(0.21484375 * std::exp2((n - 69.0) / 12.0), 4) + "Hz";
    }
}

std::string operator_frequency(int v, int d1, int d2) {
    if (d2 == 0) {
        // Ratio mode: v is the coarse multiple, with 0 standing for one half, and d1 adds
        // hundredths of it. For example, v 3 with d1 50 gives x4.50.
        const double h = v == 0 ? 0.5 : v;
        return "x" + fixed(h * d1 / 100.0 + h, 2);
    }
    // Fixed mode uses only the low two bits of v as the decade, and d1 moves through it in
    // hundredths. With v 2 and d1 50 this is 100 * 3.162, shown as 316.2Hz. Each higher decade
    // drops one decimal, which keeps four significant digits while d1 stays below 100.
    const double f = std::pow(10.0, v % 4) * std::pow(10.0, d1 / 100.0);
    switch (v % 4) {
    case 0:
        return fixed(f, 3) + "Hz";
    case 1:
        return fixed(f, 2) + "Hz";
    case 2:
        return fixed(f, 1) + "Hz";
    default:
        return fixed(f, 0) + " Hz";
    }
}

std::string pulse_time(int v, int d1) {
    // A larger v makes x smaller, and its hundredth power much smaller still, so t grows steeply
    // with the knob. d1 scales the whole range by 10, 100 or 1000. The result is in milliseconds
    // until the last two branches divide by 1000.
    const double x = 0.933269244944 - 0.000643966018031 * v;
    const double s = d1 == 0 ? 10.0 : d1 == 1 ? 100.0 : 1000.0;
    const double t = s / (96000.0 * std::pow(x, 100.0));
    if (t < 10.0)
        return fixed(t, 2) + "m";
    if (t < 100.0)
        return fixed(t + 0.005, 1) + "m";
    if (t < 999.9)
        return fixed(t + 0.05, 0) + "m";
    if (t < 10000.0)
        return fixed((t + 5.0) / 1000.0, 2) + "s";
    return fixed((t + 50.0) / 1000.0, 1) + "s";
}

// Takes the segment time as a count s at 24000 per second. With d1 0, 100^(-1/s) is the factor per
// sample that leaves one hundredth after s samples. The code doubles that factor's distance from 1
// and works out the new time to one hundredth. The logarithm only has a positive argument while s
// is above about 6.64.
std::string glide_time(int v, int d1) {
    const double s = curve_seconds(rovivev::curves::segment_time(static_cast<float>(v))) * 24000.0;
    if (d1 == 0)
        return time_b(-std::log(100.0) /
                      (24000.0 * std::log(2.0 * std::pow(100.0, -1.0 / s) - 1.0)));
    // The lower limit of 1 keeps a very long segment from rounding to a zero divisor. It also caps
    // the value handed to time_b at 245760 / 1500 = 163.84.
    const double per_step = std::max(std::round(8388608.0 / s), 1.0);
    return time_b(245760.0 / (1500.0 * per_step)) + "/oct";
}

// d1 selects the unit. Cases 1 and 2 double every 12 steps, case 3 shares the clock knob's tempo,
// and case 4 reads LFO_CLOCK, where v 72 gives entry 18, 1/4. Other settings show a period, from
// 699s at v 0 down to 5.46s at v 127.
std::string lfo_rate(int v, int d1) {
    switch (d1) {
    case 1:
        return rate(0.0159 * std::exp2(v / 12.0));
    case 2:
        return rate(0.2555 * std::exp2(v / 12.0));
    case 3:
        return integer(tempo(v));
    case 4:
        return std::string(
            display_tables::LFO_CLOCK[static_cast<std::size_t>(std::min(v / 4, 31))]);
    default: {
        const double s = 699.050666667 / (v + 1);
        const int decimals = s < 0.1 ? 1 : s < 10.0 ? 2 : s < 100.0 ? 1 : 0;
        return fixed(s, decimals) + "s";
    }
    }
}

std::string level_text(int v, int d1) {
    if (d1 != 2)
        return percent(v);
    // Zero must not reach the logarithm. 1 and 2 are fixed texts that don't come from the curve
    // below, and 127 would come out as plain zero there. In between the curve is mostly cubic: v
    // 64 gives about -17.6.
    switch (v) {
    case 0:
        return "-oo";
    case 1:
        return "-99.9";
    case 2:
        return "-99.0";
    case 127:
        return "-0";
    default: {
        const double p = v / 127.0;
        return fixed(20.0 * std::log10((0.99 * p * p + 0.01) * p), 1);
    }
    }
}

// Picks the read-out by display kind. d1 and d2 are other values this one depends on, and their
// meaning changes from kind to kind. The special cases at 64 and 127 assume a knob of 0 to 127,
// and an unknown kind yields an empty string.
std::string raw(std::uint8_t kind, int v, int d1, int d2) {
    const float fv = static_cast<float>(v);
    switch (kind) {
    case 0:
        return percent(v);
    case 1:
        // 127 would come out as 198.4%, so it is pinned to 200%. Multiples of 16 are exact
        // quarters and lose the decimal: 64 reads 100%, while 8 reads 12.5%.
        if (v == 127)
            return "200%";
        if (v % 16 == 0)
            return integer(v / 16 * 25) + "%";
        return fixed(v * 1.5625, 1) + "%";
    case 2:
        return integer(v);
    case 3:
        return integer(v + 1);
    case 4:
        return v == 63 ? "64" : integer(v);
    case 5:
        return bipolar(v);
    case 6:
        return half(v);
    case 7:
        return (v > 64 ? "+" : "") + integer(v - 64);
    case 8:
        return d1 != 0 ? half(v) : bipolar(v);
    case 9:
        if (d1 == 0)
            return bipolar(v);
        if (v == 127)
            return "64";
        // A trailing point stands for the odd half step, so 4 reads "2" and 5 reads "2.".
        return integer(v / 2) + (v % 2 != 0 ? "." : "");
    case 10:
        return d1 < 4 ? half(v) : bipolar(v);
    case 11:
        return v == 0 ? "Off" : integer(v);
    case 12:
        return v == 12 ? "Off" : integer(v + 1);
    case 13:
        return integer(v - 7);
    case 14:
        // In sixteenth-bit fixed point this is v * 2.8125 - 180, running from -180 through 0 at v
        // 64 to 177. The shift rounds down, not towards zero, so v 1 gives -178.
        return integer((static_cast<std::int64_t>(v) * 184320 - 11796480) >> 16);
    case 15:
        return integer(4 * v);
    case 16:
        return v == 0 ? "None" : v == 64 ? "Am" : v == 127 ? "Rm" : integer(v);
    case 17:
        // Widened to 64 bits before multiplying. The truncated quotient reaches exactly 100 at v
        // 127.
        return integer(static_cast<std::int64_t>(v) * 3302700 / 4194304) + "%";
    case 18:
        return fixed(v * 49.0 / 127.0 + 50.0, 0) + "%";
    case 19:
        return integer(v * 99 / 128 + 1) + "%";
    case 20:
        return integer((static_cast<std::int64_t>(v) * 12946198 + 16777216) / 16777216) + "%";
    case 21:
        return fixed(fv * 0.19685039f + 50.0f, 1) + "%";
    case 22:
        return fixed(v * 360.0 / 128.0, 0);
    case 23:
        return balance(v, "I1", "I2");
    case 24:
        return balance(v, "O1", "O2");
    case 25:
        // Counting 127 as 128 makes the ends match, -18.0dB and 18.0dB. The next kind pins its top
        // to 8.0dB for the same reason.
        return fixed(((v == 127 ? 128 : v) - 64) * 0.28125, 1) + "dB";
    case 26:
        return v == 127 ? "8.0dB" : fixed((v - 64) * 0.125, 1) + "dB";
    case 27:
        return level_text(v, d1);
    case 28: {
        const double g = rovivev::curves::lev_amp_gain(fv);
        if (d1 == 0)
            return "x" + fixed(g, 2);
        // A zero gain has no logarithm, so it is caught first.
        return g == 0.0 ? "-oo" : fixed(20.0 * std::log10(g), 1);
    }
    case 29:
        if (v == 0)
            return "-oo";
        if (v == 127)
            return "-0dB";
        return fixed(20.0 * std::log10(v / 127.0), 1) + "dB";
    case 30:
        return v == 42 ? "Off" : integer(v - 30) + "dB";
    case 31:
        return integer(v - 30) + "dB";
    case 32:
        return ratio_text(v);
    case 33:
        return note(v);
    case 34:
        return note(v + 9);
    case 35:
        return freq_a(440.0 * std::exp2((v - 60) / 12.0), "Hz");
    case 36:
        return freq_a(440.0 * std::exp2((v - 65) / 12.0), "Hz");
    case 37:
        return freq_a(1760.0 * std::exp2((v - 69) / 12.0), "Hz");
    case 38:
        // Exponential sweep from 20 Hz at 0 to 20 * 800 = 16000 Hz at 127. The next two kinds work
        // alike, ending at 16000 and 8000 Hz.
        return freq_a(20.0 * std::pow(800.0, v / 127.0), "Hz");
    case 39:
        return freq_a(100.0 * std::pow(160.0, v / 127.0), "Hz");
    case 40: {
        const double f = 100.0 * std::pow(80.0, v / 127.0);
        if (f < 1000.0)
            return fixed(f, 0) + "Hz";
        return fixed(f / 1000.0, f < 10000.0 ? 2 : 1) + "kHz";
    }
    case 41:
        return freq_b(440.0 * std::exp2((v - 69) / 12.0));
    case 42:
        return signed_fixed((v - 64) * 0.78125, 1);
    case 43: {
        // The factor is 0.9 / 127, so d falls from 1 to 0.1 and g rises from 0.50 to 50. d never
        // reaches zero within the knob's range.
        const double d = 1.0 - v * 0.007086614173228346;
        const double g = 0.5 / (d * d);
        return fixed(g, g < 10.0 ? 2 : 0);
    }
    case 44:
        return fixed((128 - v) / 64.0, 2) + "Oct";
    case 45:
        return range(v);
    case 46:
        if (v == 127)
            return "±64.0";
        return "±" + integer(v / 2) + (v % 2 != 0 ? ".5" : ".0");
    case 47:
        return "±" + integer(v / 2) + (v >= 65 ? "*" : "");
    case 48: {
        // Counts 24 steps to the octave, so 14 steps are seven semitones, a fifth, and 20 are ten
        // semitones, a seventh. Adding 120, a multiple of 24, leaves the remainder as it was.
        const int m = (v + 120) % 24;
        return range(v) + (m == 0 ? "-Oct" : m == 14 ? "-5th" : m == 20 ? "-7th" : "");
    }
    case 49:
        return tuning(v, d1, d2);
    case 50:
        return signed_fixed((v - 64) / 4.0, 1) + " " + signed_fixed((d1 - 64) * 0.78125, 0);
    case 51:
        return operator_frequency(v, d1, d2);
    case 52: {
        const double f = 440.0 * std::exp2(((v + 31) / 2.0 - 69.0) / 12.0);
        return fixed(f, f >= 100.0 ? 0 : 1) + "Hz";
    }
    case 53: {
        // Quarter semitones, 48 to the octave. Whole octaves print as exact ratios, such as 48 as
        // 2:1, and the rest as factors, such as 12 as x1.19.
        const int a = v / 4, q = v % 4;
        if (q == 0 && a % 12 == 0)
            return integer(1LL << (v / 48)) + ":1";
        const double r = std::exp2((a + q / 4.0) / 12.0);
        return "x" + fixed(r, r < 10.0 ? 2 : 1);
    }
    case 54:
        if (v == 64)
            return "x0";
        // 63 / 16 would print as x3.94, so the top is pinned to mirror the - x4.00 at v 0.
        if (v == 127)
            return "x4.00";
        if (v < 64)
            return "- x" + fixed((64 - v) / 16.0, 2);
        return "x" + fixed((v - 64) / 16.0, 2);
    case 55: {
        // The rate follows the cube of v, and d1 only picks the scale. At v 127 the first factor
        // gives 8.78Hz and the last one 1.00Hz.
        const double c = d1 == 0   ? 4.28630778521e-06
                         : d1 == 1 ? 4.76473393892e-05
                         : d1 == 2 ? 0.000765481845924
                                   : 4.88189952758e-07;
        const double f = static_cast<double>(v) * v * v * c;
        const int decimals = f < 0.1 ? 3 : f < 10.0 ? 2 : f < 100.0 ? 1 : 0;
        return fixed(f, decimals) + "Hz";
    }
    case 56:
        // Zero shows half of one step instead of a standstill. One step is 384000 / 16777216,
        // about 0.0229 Hz.
        return fixed(v == 0 ? 0.0114440917969 : v * 384000.0 / 16777216.0, 2) + "Hz";
    case 57: {
        const double f = (std::floor(v * v / 2.0) * 24000.0 + 768000.0) / 16777216.0;
        return fixed(f, v >= 119 ? 1 : 2) + "Hz";
    }
    case 58:
        return time_c(curve_seconds(rovivev::curves::segment_time(fv)));
    case 59:
        return time_c(curve_seconds(rovivev::curves::gate_attack_time(fv)));
    case 60:
        if (v == 0)
            return "Fast";
        return time_d(smoothing_seconds(rovivev::curves::compress_attack_rate(fv, reference_rate)));
    case 61:
        return time_d(
            smoothing_seconds(rovivev::curves::compress_release_rate(fv, reference_rate)));
    case 62:
        if (v == 0)
            return "Fast";
        return time_a(smoothing_seconds(rovivev::curves::follow_attack_rate(fv, reference_rate)));
    case 63:
        return time_a(smoothing_seconds(rovivev::curves::follow_release_rate(fv, reference_rate)));
    case 64:
        return time_a(curve_seconds(rovivev::curves::gate_release_time(fv)));
    case 65:
        // d1 sets the full scale in threes: 3 seconds at 0, 6 at 1, 9 at 2.
        return freq_a(v * (3.0 * d1 + 3.0) / 127.0, "s");
    case 66:
        return lfo_rate(v, d1);
    case 67:
        // The order matters: with d1 at 0 the dashes win even when d2 is set.
        if (d1 == 0)
            return "--";
        if (d2 != 0)
            return "Master";
        return integer(tempo(v)) + "BPM";
    case 68: {
        static constexpr std::string_view divisions[] = {"1", "2", "4", "8", "16", "32"};
        return v < 6 ? std::string(divisions[v]) : std::string{};
    }
    case 69:
    case 70:
        return delay_time(v, steps_at(d1), 0);
    case 71:
        // Unlike the two kinds above, the step setting is in d2 here, and d1 goes to delay_time as
        // its last argument.
        return delay_time(v, steps_at(d2), d1);
    case 72: {
        static constexpr int steps[] = {378, 756, 1512, 2041};
        return delay_time(v, steps[std::min(d2, 3)], d1);
    }
    case 73: {
        static constexpr int steps[] = {378, 756, 1021};
        return delay_time(v, steps[std::min(d2, 2)], d1);
    }
    case 74:
        return pulse_time(v, d1);
    case 75:
        return glide_time(v, d1);
    case 76: {
        static constexpr std::string_view slots[] = {"SlotA", "SlotB", "SlotC", "SlotD"};
        // 0 to 15 are numbered from 1, 16 is "This" and 17 to 20 are the slots. Beyond that the
        // text is empty, which also keeps the index inside the array.
        if (v < 16)
            return integer(v + 1);
        if (v == 16)
            return "This";
        return v <= 20 ? std::string(slots[v - 17]) : std::string{};
    }
    case 77:
        if (v < 16)
            return integer(v + 1);
        return v == 16 ? "This" : v == 17 ? "Keyb" : std::string{};
    case 78: {
        static constexpr std::string_view vowels[] = {"A", "E",  "I",  "O", "U",
                                                      "Y", "AA", "AE", "OE"};
        return v < 9 ? std::string(vowels[v]) : std::string{};
    }
    default:
        return {};
    }
}

} // namespace

// Missing dependencies count as 0, so a kind that looks at d1 takes its d1 0 branch; extra ones
// are ignored. Trimming once here covers the results of all kinds.
std::string text(std::uint8_t kind, std::uint8_t v, std::span<const std::uint8_t> dependencies) {
    const int d1 = !dependencies.empty() ? dependencies[0] : 0;
    const int d2 = dependencies.size() > 1 ? dependencies[1] : 0;
    return trimmed(raw(kind, v, d1, d2));
}

} // namespace kelplugin::editor::values
