#pragma once

// Test support: heavy panel art of the shapes that once took minutes to read
// (many rules for one class, one rule written again and again, many fills
// over many elements, long path data, a gradient of many stops over many
// shapes), each made at the size a test asks for, and those shapes past the
// bounds of panel art with the text that refuses them.

#include "veridu/limits.hpp"

#include <string>
#include <vector>

namespace veridu::testing {

inline const std::string heavy_open =
    "<svg xmlns='http://www.w3.org/2000/svg' width='255' height='195'>";

inline std::string hex_color(int i) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += digits[(static_cast<unsigned>(i) * 2654435761u >> shift) & 0xF];
    return out;
}

// Different rules for one class over elements of that class.
inline std::string rules_over_elements(int rules, int elements) {
    std::string s = heavy_open + "<style>";
    for (int i = 0; i < rules; ++i)
        s += ".c{fill:" + hex_color(i) + "}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += "<rect class='c' x='" + std::to_string(i % 200) + "' y='" + std::to_string(i % 150) +
             "' width='40' height='30'/>";
    return s + "</svg>";
}

// One class rule with an opacity, written again and again.
inline std::string repeated_rule(int times, int elements) {
    std::string s = heavy_open + "<style>";
    for (int i = 0; i < times; ++i)
        s += ".a{opacity:0.99}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += "<rect class='a' width='100' height='100'/>";
    return s + "</svg>";
}

// Different fills spread over a dozen classes, each element of them all; with
// `bare`, elements of two of them and no size, for many in few bytes.
inline std::string fills_over_elements(int fills, int elements, bool bare = false) {
    std::string s = heavy_open + "<style>";
    for (int i = 0; i < fills; ++i)
        s += ".f" + std::to_string(i % 12) + "{fill:" + hex_color(i) + "}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += bare ? "<rect class='f1 f9'/>"
                  : "<rect class='f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11' width='9' height='9'/>";
    return s + "</svg>";
}

// Path data of curves across the panel, stroked.
inline std::string path_data(int curves) {
    std::string s = heavy_open + "<path stroke='#000' d='M0 0";
    for (int i = 0; i < curves; ++i)
        s += "C" + std::to_string(i % 250) + " 0 0 190 " + std::to_string(i * 7 % 250) + " 100";
    return s + "'/></svg>";
}

// One gradient of many stops used by many shapes.
inline std::string gradient(int stops, int shapes) {
    std::string s = heavy_open + "<linearGradient id='g'>";
    for (int i = 0; i < stops; ++i)
        s += "<stop offset='" + std::to_string(static_cast<double>(i) / stops) + "' stop-color='" +
             hex_color(i) + "'/>";
    s += "</linearGradient>";
    for (int i = 0; i < shapes; ++i)
        s += "<rect x='" + std::to_string(i % 200) + "' y='" + std::to_string(i % 150) +
             "' width='50' height='40' fill='url(#g)'/>";
    return s + "</svg>";
}

struct HeavyCase {
    const char* name;
    std::string art;
    std::string error; // empty: it reads
};

// The five shapes at sizes that read, and quickly.
inline std::vector<HeavyCase> heavy_art_that_reads() {
    return {
        {"3,000 different rules over 2,000 elements", rules_over_elements(3000, 2000), ""},
        {"a rule written 1,000 times, over 2,000 elements", repeated_rule(1000, 2000), ""},
        {"12,000 different fills over 5,000 elements", fills_over_elements(12000, 5000), ""},
        {"2,000 curves", path_data(2000), ""},
        {"a gradient of 100 stops used by 2,000 shapes", gradient(100, 2000), ""},
    };
}

// The five shapes past the bounds, refused before the work they stand for.
inline std::vector<HeavyCase> heavy_art_past_the_bounds() {
    const std::string rules = "it has more than 65536 style rules";
    const std::string steps = "drawing it at 255 \u00d7 195 pixels takes more than " +
                              std::to_string(limits.steps(255, 195)) + " steps";
    return {
        {"70,000 different rules over 2,000 elements", rules_over_elements(70000, 2000), rules},
        {"a rule written 100,000 times, over 2,000 elements", repeated_rule(100000, 2000), rules},
        {"12,000 fills over 270,000 elements", fills_over_elements(12000, 270000, true),
         "it has more than 262144 elements"},
        {"30,000 curves", path_data(30000), steps},
        {"a gradient of 20,000 stops used by 200 shapes", gradient(20000, 200), steps},
    };
}

} // namespace veridu::testing
