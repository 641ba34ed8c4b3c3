/*
 * Turns what a Faust program declares about itself and its controls into a Spec. Controls collects
 * one Param per widget together with its zone, and spec_of joins that list with the program's
 * metadata and port counts. Metadata for a zone must be declared before the widget of that zone is
 * added, because add reads it once and later declarations don't reach the finished Param. Port
 * names and signals come from comma lists matched to ports by position, with fallbacks for gaps.
 */
#include "kelvane_module/faust.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kelvane_module::faust {

namespace {

std::string trimmed(std::string_view s) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// Empty pieces are kept so that positions still match ports: "L,,R" gives "L", "" and "R". An
// absent text gives no pieces, an empty one gives a single empty piece.
std::vector<std::string> pieces(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string_view rest = *text;
    for (;;) {
        const auto comma = rest.find(',');
        out.push_back(trimmed(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// Changes ASCII letters only, so the result doesn't depend on the locale and UTF-8 bytes pass
// unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::optional<std::string> Metadata::get(const std::string& key) const {
    const auto it = pairs.find(key);
    if (it == pairs.end())
        return std::nullopt;
    return it->second;
}

void Controls::add(Kind kind, const char* label, std::uint32_t zone, float init, float min,
                   float max, float step) {
    Param p(label, min, max, init);
    std::map<std::string, std::string> keys;
    if (const auto it = zone_keys.find(zone); it != zone_keys.end())
        keys = it->second;
    if (const auto unit = keys.find("unit"); unit != keys.end())
        p.unit(unit->second);
    // Buttons and short whole-step entries become enumerations, whatever their "scale" says: a
    // number entry from 0 to 16 with step 1 does, one from 0 to 17 stays a range. No labels are
    // filled in here.
    if (kind == Kind::button || (kind == Kind::number_entry && max - min <= 16 && step >= 1)) {
        p.scaling = Scaling::enumeration;
    } else {
        const auto scale = keys.find("scale");
        const bool bent = scale != keys.end() && (scale->second == "log" || scale->second == "exp");
        // An exponential range can't start at or below zero, so a "log" scale over 20 to 20000
        // gives exp, while the same scale over 0 to 10 falls back to lin.
        p.scaling = bent && min > 0 ? Scaling::exp : Scaling::lin;
    }
    controls.push_back(Control{std::move(p), zone});
}

void Controls::add_button(const char* label, std::uint32_t zone) {
    add(Kind::button, label, zone, 0, 0, 1, 1);
}
void Controls::add_check_button(const char* label, std::uint32_t zone) {
    add(Kind::button, label, zone, 0, 0, 1, 1);
}
void Controls::add_vertical_slider(const char* label, std::uint32_t zone, float init, float min,
                                   float max, float step) {
    add(Kind::slider, label, zone, init, min, max, step);
}
void Controls::add_horizontal_slider(const char* label, std::uint32_t zone, float init, float min,
                                     float max, float step) {
    add(Kind::slider, label, zone, init, min, max, step);
}
void Controls::add_num_entry(const char* label, std::uint32_t zone, float init, float min,
                             float max, float step) {
    add(Kind::number_entry, label, zone, init, min, max, step);
}

// Keys without a zone are dropped here. Declaring a key again for the same zone replaces its
// value.
void Controls::declare(std::optional<std::uint32_t> zone, const char* key, const char* value) {
    if (zone)
        zone_keys[*zone][key] = value;
}

// Gives exactly `count` names: "L,,R" with count 4 and prefix "In" gives "L", "In 2", "R" and "In
// 4". Surplus pieces are ignored, and a missing first name is the bare prefix.
std::vector<std::string> names(const std::optional<std::string>& text, std::size_t count,
                               const std::string& prefix) {
    const auto given = pieces(text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < given.size() && !given[i].empty())
            out.push_back(given[i]);
        else
            out.push_back(i == 0 ? prefix : prefix + " " + std::to_string(i + 1));
    }
    return out;
}

// Words match in any letter case. Unknown, empty or missing ones become unstated, so the result
// has `count` entries too.
std::vector<Signal> signals(const std::optional<std::string>& text, std::size_t count) {
    const auto given = pieces(text);
    std::vector<Signal> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string word = i < given.size() ? lower(given[i]) : std::string();
        if (word == "audio")
            out.push_back(Signal::audio);
        else if (word == "control" || word == "cv")
            out.push_back(Signal::control);
        else if (word == "logic" || word == "gate" || word == "trigger")
            out.push_back(Signal::logic);
        else
            out.push_back(Signal::unstated);
    }
    return out;
}

Spec spec_of(const Metadata& meta, int inputs, int outputs, const std::vector<Control>& controls,
             const std::string& fallback_name, const std::string& hash) {
    std::string name = trimmed(meta.get("name").value_or(""));
    if (name.empty())
        name = fallback_name;
    Spec spec("faust/" + name);
    spec.category(meta.get("category").value_or("custom"));
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // size.
    const auto in_names = names(meta.get("input_names"), std::size_t(std::max(inputs, 0)), "In");
    const auto out_names =
        names(meta.get("output_names"), std::size_t(std::max(outputs, 0)), "Out");
    const auto in_signals = signals(meta.get("input_signals"), in_names.size());
    const auto out_signals = signals(meta.get("output_signals"), out_names.size());
    for (std::size_t i = 0; i < in_names.size(); ++i)
        spec.input_as(in_names[i], in_signals[i]);
    for (std::size_t i = 0; i < out_names.size(); ++i)
        spec.output_as(out_names[i], out_signals[i]);
    // Keeps the order of `controls`, so parameter i of the spec belongs to the zone of
    // controls[i].
    for (const Control& c : controls)
        spec.param(c.param);
    spec.source_hash = hash;
    // A blank vendor counts as absent and the author stands in. With both blank, the spec's vendor
    // stays unset.
    std::string maker = trimmed(meta.get("vendor").value_or(""));
    if (maker.empty())
        maker = trimmed(meta.get("author").value_or(""));
    if (!maker.empty())
        spec.vendor(maker);
    return spec;
}

// Rounds halves away from zero, so 44100.5 gives 44101. The limits are checked in double, which
// holds them exactly, because converting an out-of-range value or not-a-number to int is
// undefined; infinities end at the limits.
int whole_rate(float sample_rate) {
    if (std::isnan(sample_rate))
        return 0;
    const double r = std::round(double(sample_rate));
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

} // namespace kelvane_module::faust
