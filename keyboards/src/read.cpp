/*
 * Reads a keyboard definition from JSON in a forward pass, filling a KeyboardDef whose own
 * defaults stand for members left out. Each record has a list of field names; the callback gets a
 * member's index in that list and switches on it, so list and cases must change together. Failures
 * throw out of the reader. Numbers are held only to the range of their type here; narrower limits
 * such as channel 0..15 are left to the later checks.
 */
#include "read.hpp"

#include "rovivev/json/record.hpp"

#include <span>

namespace keyboards {

namespace {

namespace json = rovivev::json;
using json::Reader;

// An object (never the array form of a record) whose keys all belong to the shape.
template <class F> void read_object(Reader& in, const json::Shape& shape, F&& field) {
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    json::read_record(in, shape, std::forward<F>(field));
}

// A string naming one of `names`; its index.
std::size_t read_name(Reader& in, std::span<const std::string_view> names,
                      std::string_view expected) {
    if (in.peek() != json::Type::string)
        in.invalid_type(expected);
    // The returned view may point into scratch, so scratch must outlive the comparison.
    std::string scratch;
    const std::string_view s = in.read_string(scratch);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s)
            return i;
    // Throws, so there is no index to return for an unknown name.
    in.unknown_variant(s, names);
}

// Treats null like a member left out: the optional stays empty and `read` is not called.
template <class T, class F> std::optional<T> nullable(Reader& in, F&& read) {
    if (in.read_null())
        return std::nullopt;
    return read();
}

Point read_point(Reader& in) {
    Point p;
    // The first number is x, the second y. A missing one fails as a wrong length, a third as
    // trailing characters.
    json::read_fixed(in, 2, "a tuple of size 2",
                     [&](std::size_t i) { (i == 0 ? p.x : p.y) = in.read_f32(); });
    return p;
}

// A shape is an object with one member whose name picks the variant, as in {"rect": [0, 0, 1, 1]}.
Shape read_shape(Reader& in) {
    static constexpr std::string_view variants[] = {"rect", "polygon"};
    in.begin_object("enum Shape");
    std::string_view key;
    if (!in.next_key(key))
        in.fail("invalid length 0, expected map with a single key");
    // 2 is one past the last variant and means that no name matched.
    std::size_t i = 2;
    for (std::size_t v = 0; v < 2; ++v)
        if (variants[v] == key)
            i = v;
    // key_end gives the place to report, as the reader has already moved past the key.
    if (i == 2)
        in.unknown_variant(key, variants, in.key_end());
    Shape shape;
    if (i == 0) {
        Rect r;
        json::read_fixed(in, 4, "a tuple of size 4", [&](std::size_t f) {
            float* fields[] = {&r.x, &r.y, &r.width, &r.height};
            *fields[f] = in.read_f32();
        });
        shape = r;
    } else {
        Polygon p;
        json::read_list(in, [&] { p.corners.push_back(read_point(in)); });
        shape = std::move(p);
    }
    // Refuses a second member, such as a polygon after a rect.
    in.end_object();
    return shape;
}

// "mode" selects the variant; the fields a mode does not use are not read at all.
Velocity read_velocity(Reader& in) {
    static constexpr std::string_view fields[] = {"mode", "value", "min", "max"};
    // Without the final `true` that Key and KeyboardDef pass, members with unknown names are
    // accepted here.
    static constexpr json::Shape shape{"internally tagged enum Velocity", "", fields,
                                       json::required({0})};
    static constexpr std::string_view modes[] = {"fixed", "position", "pressure"};
    const std::string_view text = in.text();
    // A view with null data marks a member that was not given.
    std::string_view raw[4];
    // "mode" may come after the numbers, as in {"value": 0.5, "mode": "fixed"}, so the members are
    // first skipped and their raw text kept, then read once the mode is known.
    read_object(in, shape, [&](std::size_t f) { raw[f] = in.skip(); });
    // Reads one kept value in place, so that failures point into the text.
    auto at = [&](std::size_t f) {
        // Starts a reader over the whole text at the value's offset, which requires the kept views
        // to point into that same text.
        return Reader(text, static_cast<std::size_t>(raw[f].data() - text.data()));
    };
    Reader mode_in = at(0);
    const std::size_t mode = read_name(mode_in, modes, "variant identifier");
    // {"min": 0.1, "mode": "pressure"} gives 0.1 and, since max is absent, the fallback 1.0.
    auto number = [&](std::size_t f, float fallback) {
        if (raw[f].data() == nullptr)
            return fallback;
        Reader r = at(f);
        return r.read_f32();
    };
    Velocity v;
    if (mode == 0) {
        // The shape requires just "mode", because "value" is needed by the fixed mode alone. After
        // this test the fallback passed below is not used.
        if (raw[1].data() == nullptr)
            in.missing_field("value");
        v.mode = Velocity::Fixed{number(1, 0.0f)};
    } else if (mode == 1) {
        v.mode = Velocity::Position{number(2, 0.3f), number(3, 1.0f)};
    } else {
        v.mode = Velocity::Pressure{number(2, 0.3f), number(3, 1.0f)};
    }
    return v;
}

Key read_key(Reader& in) {
    static constexpr std::string_view fields[] = {"shape",  "note",  "channel", "cc",
                                                  "action", "label", "color"};
    static constexpr json::Shape shape{"struct Key", "", fields, json::required({0}), true};
    static constexpr std::string_view actions[] = {"octave_up", "octave_down"};
    Key k;
    read_object(in, shape, [&](std::size_t f) {
        // 200 fits a byte and is read, to be judged by the checks; 256 and 60.5 already fail here.
        auto byte = [&] {
            return nullable<std::uint8_t>(in, [&] { return in.read_int<std::uint8_t>(); });
        };
        auto text = [&] { return nullable<std::string>(in, [&] { return in.read_string(); }); };
        switch (f) {
        case 0:
            k.shape = read_shape(in);
            break;
        case 1:
            k.note = byte();
            break;
        case 2:
            k.channel = byte();
            break;
        case 3:
            k.cc = byte();
            break;
        case 4:
            // The index is cast straight to Action, so `actions` must keep the order of the
            // enumerators.
            k.action = nullable<Action>(
                in, [&] { return static_cast<Action>(read_name(in, actions, "enum Action")); });
            break;
        case 5:
            k.label = text();
            break;
        default:
            k.color = text();
            break;
        }
    });
    return k;
}

} // namespace

KeyboardDef read_definition(Reader& in) {
    static constexpr std::string_view fields[] = {"format",         "version",  "name",  "size",
                                                  "channel",        "velocity", "slide", "timbre",
                                                  "bend_per_width", "pressure", "keys"};
    // Indices into `fields`: name, size and keys must be given.
    static constexpr json::Shape shape{"struct KeyboardDef", "", fields, json::required({2, 3, 10}),
                                       true};
    static constexpr std::string_view slides[] = {"none", "glissando", "bend"};
    KeyboardDef d;
    read_object(in, shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            // Of the top-level members, format is the one that takes null.
            d.format = nullable<std::string>(in, [&] { return in.read_string(); });
            break;
        case 1:
            d.version = in.read_int<std::uint32_t>();
            break;
        case 2:
            d.name = in.read_string();
            break;
        case 3:
            json::read_fixed(in, 2, "a tuple of size 2",
                             [&](std::size_t i) { d.size[i] = in.read_f32(); });
            break;
        case 4:
            d.channel = in.read_int<std::uint8_t>();
            break;
        case 5:
            d.velocity = read_velocity(in);
            break;
        case 6:
            // `slides` must follow the order of Slide's enumerators, as the index is cast.
            d.slide = static_cast<Slide>(read_name(in, slides, "enum Slide"));
            break;
        case 7:
            d.timbre = in.read_bool();
            break;
        case 8:
            d.bend_per_width = in.read_f32();
            break;
        case 9:
            d.pressure = in.read_bool();
            break;
        // Index 10, the key list; keys keep their order in the text, which decides who wins where
        // they overlap.
        default:
            json::read_list(in, [&] { d.keys.push_back(read_key(in)); });
            break;
        }
    });
    return d;
}

} // namespace keyboards
