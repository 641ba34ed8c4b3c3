/*
 * Lets the tests drive an EQ the way a host does and read what it draws. Eq fills the function
 * table, creates an instance and passes each call through it, with knobs going in by number and
 * samples going through tick. The drawing comes back as a flat run of floats, which entries() cuts
 * into Entry records for find_text and the tests to search. measured_db ticks the instance itself
 * and so changes its filter state.
 */
#pragma once

// An EQ instance driven through its C function table alone, and a reader of
// the drawing lists its screen hands out.

#include "EQ/eq.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace eq_test {

class Eq {
public:
    // The table has to be filled before new_instance can be called through it.
    explicit Eq(float rate = 48000) {
        eq::kelvane_built_in(t);
        p = t.new_instance(rate);
    }
    ~Eq() { t.free_instance(p); }
    // The instance is freed in the destructor, so a copy would free it twice.
    Eq(const Eq&) = delete;
    Eq& operator=(const Eq&) = delete;

    void set(std::uint32_t i, float v) { t.set_param(p, i, v); }
    float get(std::uint32_t i) { return t.get_param(p, i); }
    // Runs one sample. The right input counts only after connect(true).
    std::array<float, 2> tick(float l, float r = 0) {
        const float in[2] = {l, r};
        std::array<float, 2> out{};
        t.tick(p, in, out.data());
        return out;
    }
    // Left is always reported as connected; only the right side varies.
    void connect(bool right) {
        const std::uint8_t flags[2] = {1, static_cast<std::uint8_t>(right)};
        t.connected(p, flags, 2);
    }
    // The arguments are reordered for the table, which takes the button before the position; the
    // value after it is fixed at 0.
    std::uint32_t pointer(std::uint32_t kind, float x, float y, float z = 0, float w = 0,
                          std::uint32_t a = 0) {
        return t.pointer(p, kind, a, 0, x, y, z, w);
    }
    std::vector<float> draw() {
        std::uint32_t n = 0;
        const float* list = t.draw(p, &n);
        // Copies the list at once, so the result stays usable whatever later calls do to the
        // drawing. A null list becomes an empty vector.
        return list ? std::vector<float>(list, list + n) : std::vector<float>();
    }
    // A band set up through the knobs (band 0 is the first).
    void band(std::size_t n, std::uint32_t shape, float freq, float gain, float q,
              std::uint32_t slope = 0) {
        set(eq::shape_knob(n), static_cast<float>(shape));
        set(eq::freq_knob(n), freq);
        set(eq::gain_knob(n), gain);
        set(eq::q_knob(n), q);
        set(eq::slope_knob(n), static_cast<float>(slope));
    }

    kelvane_built_in_table t{};
    void* p = nullptr;
};

// The gain in dB of a sine of amplitude 1 at `freq` through the left channel,
// measured over one second after `settle` seconds.
inline double measured_db(Eq& e, double freq, double rate = 48000, double settle = 1.0) {
    // rate has to be the one the instance was made with, or the sine has a different frequency
    // from the one intended.
    const double w = 2 * std::numbers::pi * freq / rate;
    // These samples are played but not measured, so glides and the filter's start-up can die away.
    const auto warm = static_cast<std::size_t>(settle * rate);
    const auto n = static_cast<std::size_t>(rate);
    for (std::size_t i = 0; i < warm; ++i)
        e.tick(static_cast<float>(std::sin(w * static_cast<double>(i))));
    // Correlating with both sine and cosine finds the level whatever the phase shift. Over one
    // second a whole number of hertz completes whole cycles, so a constant offset and harmonics
    // cancel out.
    double re = 0, im = 0;
    for (std::size_t i = warm; i < warm + n; ++i) {
        const double y = e.tick(static_cast<float>(std::sin(w * static_cast<double>(i))))[0];
        re += y * std::sin(w * static_cast<double>(i));
        im += y * std::cos(w * static_cast<double>(i));
    }
    // An output of amplitude 2 sums to 2 * n / 2 = n, so the logarithm sees 2 and the result is
    // 6.02 dB.
    return 20 * std::log10(2 * std::hypot(re, im) / static_cast<double>(n));
}

// One entry of a drawing list.
struct Entry {
    int kind = 0;
    std::array<float, 4> clip{};
    std::vector<float> payload;

    // For texts.
    std::string text() const {
        std::string s;
        // One byte of UTF-8 per float, so a character such as the middle dot takes two words.
        for (std::size_t i = 10; i < payload.size(); ++i)
            s += static_cast<char>(static_cast<int>(payload[i]));
        return s;
    }
    float x() const { return payload[6]; }
    float y() const { return payload[7]; }
    float size() const { return payload[4]; }
    // For fills and lines: the colour of a solid paint and the outline.
    std::array<float, 4> color() const {
        // Texts begin with their colour; fills and lines have one word before it.
        return kind == 3 ? std::array<float, 4>{payload[0], payload[1], payload[2], payload[3]}
                         : std::array<float, 4>{payload[1], payload[2], payload[3], payload[4]};
    }
    std::vector<std::array<float, 2>> points() const {
        // The number of points is at word 19 for fills and 23 for lines. One more word follows it,
        // and then the x, y pairs.
        const std::size_t at = kind == 1 ? 19 : 23;
        std::vector<std::array<float, 2>> out;
        const auto n = static_cast<std::size_t>(payload[at]);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back({payload[at + 2 + 2 * i], payload[at + 3 + 2 * i]});
        return out;
    }
};

inline std::vector<Entry> entries(const std::vector<float>& words) {
    std::vector<Entry> out;
    for (std::size_t i = 0; i + 6 <= words.size();) {
        Entry e;
        e.kind = static_cast<int>(words[i]);
        // The length leaves out the first two words but includes the four of the clip. A length of
        // 14 means 10 payload words, with the next entry 16 words on.
        const auto length = static_cast<std::size_t>(words[i + 1]);
        e.clip = {words[i + 2], words[i + 3], words[i + 4], words[i + 5]};
        e.payload.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 6),
                         words.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        out.push_back(std::move(e));
        i += 2 + length;
    }
    return out;
}

// Returns the first exact match, or null. The pointer points into the list and is void once that
// list is reassigned.
inline const Entry* find_text(const std::vector<Entry>& list, const std::string& text) {
    for (const Entry& e : list)
        if (e.kind == 3 && e.text() == text)
            return &e;
    return nullptr;
}

} // namespace eq_test
