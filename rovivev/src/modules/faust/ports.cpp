/*
 * Works out what a Faust module's jacks carry, from their names and from optional declaration
 * strings. A declared signal wins over the guess from the name, and a blank or absent one falls
 * back to it. The other parsers return one slot per input, in input order, and fill only the slots
 * that the declaration names. Each parser stops at its first error and returns a message instead
 * of a partial result. Signal words ignore ASCII case, whereas input and knob names must match
 * exactly.
 */
#include "rovivev/modules/faust/ports.hpp"

#include "rovivev/modules/faust/key_inputs.hpp"
#include "rovivev/modules/faust/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace rovivev::modules::faust {

namespace {

using namespace std::string_view_literals;

// Compared with lower-cased whole words, so entries must be lower case. This list is tried before
// control_words: "Gate CV" comes out as logic.
constexpr std::array logic_words = {"clk"sv,     "rst"sv,    "run"sv,    "eoc"sv,    "eor"sv,
                                    "end"sv,     "gate"sv,   "trig"sv,   "hold"sv,   "beat"sv,
                                    "clock"sv,   "reset"sv,  "retrig"sv, "strike"sv, "freeze"sv,
                                    "trigger"sv, "sustain"sv};
constexpr std::array control_words = {"cv"sv,    "env"sv,      "vel"sv,      "voct"sv,
                                      "bend"sv,  "pitch"sv,    "wheel"sv,    "pedal"sv,
                                      "touch"sv, "velocity"sv, "pressure"sv, "aftertouch"sv};

// A slash joins words, so "gate/trig" is one word and matches neither list. Bytes outside ASCII
// separate words.
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
}

template <std::size_t N>
bool any_in(const std::vector<std::string_view>& words,
            const std::array<std::string_view, N>& list) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    });
}

// Gives at least one piece: empty text yields one empty piece, and "a,,b" yields "a", "" and "b".
// The pieces are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> pieces;
    for (;;) {
        std::size_t at = s.find(sep);
        pieces.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        s.remove_prefix(at + 1);
    }
}

// With repeated names the first one wins, so a later duplicate can't be reached by name.
std::optional<std::size_t> index_of(Names names, std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

std::optional<float> read_float(std::string_view s) {
    // from_chars takes no leading plus, so it is removed by hand. "+-1" must then be refused here,
    // or it would read as -1.
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-'))
            return std::nullopt;
    }
    float v = 0.0f;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The reader also takes nan, inf and infinity, which are no amounts.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would pass the test for control
        // characters below. As unsigned values they fall through and are copied unchanged.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\0') {
            out += "\\0";
        } else if (b < 0x20 || b == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}

spec::Signal signal_of(std::string_view name) {
    const std::string lower = text::ascii_lower(name);
    // Searched for as a substring, ahead of the word lists, so "1V/Octave" is control too. The
    // word split would keep "v/octave" whole and miss it.
    if (lower.find("v/oct") != std::string::npos)
        return spec::control;
    std::vector<std::string_view> words;
    // The words are views into lower, which therefore has to stay alive and unchanged until both
    // lists are searched.
    std::string_view rest = lower;
    while (!rest.empty()) {
        std::size_t n = 0;
        while (n < rest.size() && word_char(rest[n]))
            ++n;
        if (n > 0)
            words.push_back(rest.substr(0, n));
        // A separator is dropped one byte at a time. Removing n = 0 bytes would leave the loop
        // stuck on it.
        rest.remove_prefix(n == 0 ? 1 : n);
    }
    if (any_in(words, logic_words))
        return spec::logic;
    if (any_in(words, control_words))
        return spec::control;
    return spec::audio;
}

// Has three outcomes: a signal, an empty optional for a blank word, which leaves the choice to the
// caller, or an error. It knows fewer words than the guess from names: "trig" is an error here.
Result<std::optional<spec::Signal>, std::string> signal_named(std::string_view word) {
    const std::string_view trimmed = text::trim(word);
    if (trimmed.empty())
        return std::optional<spec::Signal>{};
    const std::string lower = text::ascii_lower(trimmed);
    if (lower == "audio")
        return std::optional{spec::audio};
    if (lower == "control" || lower == "cv")
        return std::optional{spec::control};
    if (lower == "logic" || lower == "gate" || lower == "trigger")
        return std::optional{spec::logic};
    return fail("\"" + lower + "\" isn't a signal: audio, control (cv) or logic (gate, trigger)");
}

// Pieces pair with jacks by position, and jacks beyond the last piece are guessed. For four jacks,
// "cv,,gate" gives control, a guess, logic and a guess.
Result<std::vector<spec::Signal>, std::string> signals_of(std::optional<std::string_view> declared,
                                                          Names names) {
    std::vector<spec::Signal> out;
    out.reserve(names.size());
    std::vector<std::string_view> pieces;
    if (declared) {
        pieces = split(*declared, ',');
        if (pieces.size() > names.size())
            return fail(std::to_string(pieces.size()) + " signals for " +
                        std::to_string(names.size()) + " jacks");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::optional<spec::Signal> named;
        if (i < pieces.size()) {
            auto r = signal_named(pieces[i]);
            if (!r)
                return fail(r.error());
            named = *r;
        }
        out.push_back(named ? *named : signal_of(names[i]));
    }
    return out;
}

std::vector<spec::PortSpec> input_ports(Names names) {
    std::vector<spec::PortSpec> ports;
    ports.reserve(names.size());
    for (const std::string& name : names) {
        // An input is described like an output of the same name, and then gets its pitch flag,
        // which output_port leaves at its default.
        spec::PortSpec port = output_port(name);
        port.pitch = key_input_of(name) == KeyInput::pitch;
        ports.push_back(port);
    }
    return ports;
}

spec::PortSpec output_port(std::string_view name) {
    spec::PortSpec port;
    port.name = name;
    port.signal = signal_of(name);
    return port;
}

// Each listed name must be both an input and a knob, and links the two. With inputs In, Cutoff and
// knobs Res, Cutoff, the text "Cutoff" gives an empty slot and then 1.
Result<std::vector<std::optional<std::uint8_t>>, std::string>
depths_of(std::optional<std::string_view> declared, Names inputs, Names knobs) {
    std::vector<std::optional<std::uint8_t>> out(inputs.size());
    if (!declared)
        return out;
    for (std::string_view raw : split(*declared, ',')) {
        const std::string_view piece = text::trim(raw);
        if (piece.empty())
            continue;
        auto input = index_of(inputs, piece);
        if (!input)
            return fail("depth_knobs: no input " + quoted(piece));
        auto knob = index_of(knobs, piece);
        if (!knob)
            return fail("depth_knobs: no knob " + quoted(piece));
        // The index is stored in one byte: 255 still fits, but 256 would wrap to knob 0.
        if (*knob > 255)
            return fail("depth_knobs: " + quoted(piece) + " is past the 256th knob");
        out[*input] = static_cast<std::uint8_t>(*knob);
    }
    return out;
}

Result<std::vector<std::optional<spec::Retired>>, std::string>
retired_of(std::optional<std::string_view> declared, Names inputs, Names knobs) {
    std::vector<std::optional<spec::Retired>> out(inputs.size());
    if (!declared)
        return out;
    for (std::string_view raw : split(*declared, ';')) {
        const std::string_view entry = text::trim(raw);
        if (entry.empty())
            continue;
        // Built before parsing, so that each failure of form below can quote the whole entry, not
        // just the part that failed.
        const std::string shape =
            "retired_inputs: " + quoted(entry) + " isn't \"Input: Knob, octaves 1[, depth Knob]\"";
        // The first colon ends the input name, so an input whose own name holds a colon can't be
        // listed. Likewise a knob name can't hold a comma or semicolon, which split the entry.
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos)
            return fail(shape);
        const std::string_view input_name = text::trim(entry.substr(0, colon));
        auto input = index_of(inputs, input_name);
        if (!input)
            return fail("retired_inputs: no input " + quoted(input_name));
        std::vector<std::string_view> parts = split(entry.substr(colon + 1), ',');
        for (std::string_view& p : parts)
            p = text::trim(p);
        if (parts.size() < 2 || parts.size() > 3)
            return fail(shape);
        // The part is already trimmed, so the first space ends the law. More spaces before the
        // amount are trimmed away: "octaves  +1" gives the law "octaves" and 1.
        const std::size_t space = parts[1].find(' ');
        if (space == std::string_view::npos)
            return fail(shape);
        const std::string_view law = parts[1].substr(0, space);
        auto amount = read_float(text::trim(parts[1].substr(space + 1)));
        if (!amount)
            return fail(shape);
        spec::Retired retired;
        if (law == "add")
            retired.rate = spec::Rate::add(*amount);
        else if (law == "octaves")
            retired.rate = spec::Rate::octaves(*amount);
        else
            return fail("retired_inputs: no law " + quoted(law) + " (octaves, add)");
        // Shared by the main knob and the depth knob, so both get the same lookup, one-byte limit
        // and messages.
        auto knob_named = [&](std::string_view name) -> Result<std::uint8_t, std::string> {
            auto knob = index_of(knobs, name);
            if (!knob)
                return fail("retired_inputs: no knob " + quoted(name));
            if (*knob > 255)
                return fail("retired_inputs: " + quoted(name) + " is past the 256th knob");
            return static_cast<std::uint8_t>(*knob);
        };
        if (parts.size() == 3) {
            if (!parts[2].starts_with("depth"))
                return fail(shape);
            // 5 is the length of "depth"; what follows, once trimmed, is the knob's name.
            auto depth = knob_named(text::trim(parts[2].substr(5)));
            if (!depth)
                return fail(depth.error());
            retired.depth = *depth;
        }
        auto knob = knob_named(parts[0]);
        if (!knob)
            return fail(knob.error());
        retired.knob = *knob;
        // Reached only when the whole entry has parsed. If an input is listed twice, the later
        // entry replaces the earlier one.
        out[*input] = retired;
    }
    return out;
}

} // namespace rovivev::modules::faust
