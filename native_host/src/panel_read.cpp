/*
 * Reads the JSON text of a panel into a Panel. Each kind of object has a list of keys, a Shape
 * naming the required ones by position, and a lambda that gets the position of the key just met
 * and reads its value into the matching member. The order of the keys is therefore part of the
 * logic: moving one means changing the required positions and the field numbers as well. Just the
 * structure is checked here; ranges and counts are left to validate_panel.
 */
#include "native_host/panel.hpp"

#include <kelvane_module/text.hpp>
#include <rovivev/json/record.hpp>

#include <limits>

namespace native_host {

namespace {

using rovivev::json::read_list;
using rovivev::json::read_record;
using rovivev::json::Reader;
using rovivev::json::required;
using rovivev::json::Shape;
using rovivev::json::Type;

// Any JSON number as a float; one beyond the float range reads as an infinity
// (the check then drops what it belongs to) instead of failing.
float read_number(Reader& in) {
    if (in.peek() != Type::number)
        in.invalid_type("f32");
    // skip moves `in` past the number and gives its text, so a failure while converting that text
    // leaves `in` ready for what follows.
    const std::string_view number = in.skip();
    try {
        Reader exact(number);
        return exact.read_f32();
    } catch (const rovivev::json::Error&) {
        // A well-formed number only fails here when it is too large.
        return number.front() == '-' ? -std::numeric_limits<float>::infinity()
                                     : std::numeric_limits<float>::infinity();
    }
}

// Indexes don't get read_number's fallback to infinity; an error from read_int ends the whole
// reading.
std::size_t read_index(Reader& in) {
    return in.read_int<std::size_t>();
}

// Shared by the objects whose keys have x, y, w and h at positions 1 to 4. Position 0 and those
// from 5 on go to `other`, so a caller's list must keep that layout.
template <class F>
void read_rect(Reader& in, std::size_t field, float& x, float& y, float& w, float& h, F&& other) {
    switch (field) {
    case 1:
        x = read_number(in);
        break;
    case 2:
        y = read_number(in);
        break;
    case 3:
        w = read_number(in);
        break;
    case 4:
        h = read_number(in);
        break;
    default:
        other(field);
    }
}

PanelParam read_param(Reader& in) {
    static constexpr std::string_view keys[] = {"index", "x", "y", "w", "h", "kind", "momentary"};
    // The index and the rectangle are required; "kind" and "momentary" may be left out.
    static constexpr Shape shape{"struct PanelParam", "struct PanelParam with 5 elements", keys,
                                 required({0, 1, 2, 3, 4})};
    PanelParam p;
    read_record(in, shape, [&](std::size_t field) {
        // Positions 1 to 4 are already taken, so 0, 5 and 6 arrive here and the last branch is
        // "momentary".
        read_rect(in, field, p.x, p.y, p.w, p.h, [&](std::size_t f) {
            if (f == 0)
                p.index = read_index(in);
            else if (f == 5)
                p.kind = in.read_string();
            else
                p.momentary = in.read_bool();
        });
    });
    return p;
}

PanelJack read_jack(Reader& in) {
    static constexpr std::string_view keys[] = {"index", "x", "y", "w", "h"};
    static constexpr Shape shape{"struct PanelJack", "struct PanelJack with 5 elements", keys,
                                 required({0, 1, 2, 3, 4})};
    PanelJack j;
    read_record(in, shape, [&](std::size_t field) {
        // Position 0 is the one left over from the rectangle, so the number isn't looked at.
        read_rect(in, field, j.x, j.y, j.w, j.h, [&](std::size_t) { j.index = read_index(in); });
    });
    return j;
}

std::vector<std::string> read_strings(Reader& in) {
    std::vector<std::string> v;
    read_list(in, [&] { v.push_back(in.read_string()); });
    return v;
}

PanelLight read_light(Reader& in) {
    static constexpr std::string_view keys[] = {"first", "x", "y", "w", "h", "colors"};
    // "colors", at position 5, may be missing.
    static constexpr Shape shape{"struct PanelLight", "struct PanelLight with 5 elements", keys,
                                 required({0, 1, 2, 3, 4})};
    PanelLight l;
    read_record(in, shape, [&](std::size_t field) {
        // What is left after the rectangle is 0 for `first` and 5 for the colors.
        read_rect(in, field, l.x, l.y, l.w, l.h, [&](std::size_t f) {
            if (f == 0)
                l.first = read_index(in);
            else
                l.colors = read_strings(in);
        });
    });
    return l;
}

PanelSvg read_svg(Reader& in) {
    static constexpr std::string_view keys[] = {"path", "w", "h"};
    // All three keys are required here, so an svg without a size fails the whole panel.
    static constexpr Shape shape{"struct PanelSvg", "struct PanelSvg with 3 elements", keys,
                                 required({0, 1, 2})};
    PanelSvg s;
    read_record(in, shape, [&](std::size_t field) {
        if (field == 0)
            s.path = in.read_string();
        else
            (field == 1 ? s.w : s.h) = read_number(in);
    });
    return s;
}

PanelText read_text(Reader& in) {
    static constexpr std::string_view keys[] = {"text", "anchor", "x", "y", "size"};
    // "text", "x" and "y" are required. "anchor" sits between them at position 1, which is why the
    // required positions skip from 0 to 2.
    static constexpr Shape shape{"struct PanelText", "struct PanelText with 4 elements", keys,
                                 required({0, 2, 3})};
    PanelText t;
    read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            t.text = in.read_string();
            break;
        case 1:
            t.anchor = in.read_string();
            break;
        case 2:
            t.x = read_number(in);
            break;
        case 3:
            t.y = read_number(in);
            break;
        default:
            t.size = read_number(in);
        }
    });
    return t;
}

PanelLine read_line(Reader& in) {
    static constexpr std::string_view keys[] = {"x1", "y1", "x2", "y2"};
    static constexpr Shape shape{"struct PanelLine", "struct PanelLine with 4 elements", keys,
                                 required({0, 1, 2, 3})};
    PanelLine l;
    // Must stay in the order of the keys: "x2" is at position 2 and is written through ends[2].
    float* const ends[] = {&l.x1, &l.y1, &l.x2, &l.y2};
    read_record(in, shape, [&](std::size_t field) { *ends[field] = read_number(in); });
    return l;
}

PanelScreen read_screen(Reader& in) {
    static constexpr std::string_view keys[] = {"x", "y", "w", "h", "from"};
    static constexpr Shape shape{"struct PanelScreen", "struct PanelScreen with 4 elements", keys,
                                 required({0, 1, 2, 3})};
    PanelScreen s;
    // Covers the first four keys in their order; "from", at position 4, has no place here and is
    // read as a list of numbers below.
    float* const rect[] = {&s.x, &s.y, &s.w, &s.h};
    read_record(in, shape, [&](std::size_t field) {
        if (field < 4)
            *rect[field] = read_number(in);
        else
            read_list(in, [&] { s.from.push_back(read_number(in)); });
    });
    return s;
}

// T has to be named by the caller, as it can't be deduced from the arguments. The entries keep the
// order they have in the text.
template <class T, class F> std::vector<T> read_entries(Reader& in, F&& read) {
    std::vector<T> v;
    read_list(in, [&] { v.push_back(read(in)); });
    return v;
}

Panel read_whole(Reader& in) {
    static constexpr std::string_view keys[] = {"width",   "height", "params", "inputs",
                                                "outputs", "lights", "art",    "svgs",
                                                "style",   "texts",  "lines",  "screens"};
    // Width and height are enough: {"width":300,"height":400} reads as a panel, with the other
    // members left at their defaults.
    static constexpr Shape shape{"struct Panel", "struct Panel with 2 elements", keys,
                                 required({0, 1})};
    Panel p;
    // The cases follow the key list: "params" is at position 2 and "lights" at 5. The default case
    // is the last key, "screens", so a key added at the end needs a case of its own.
    read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.width = read_number(in);
            break;
        case 1:
            p.height = read_number(in);
            break;
        case 2:
            p.params = read_entries<PanelParam>(in, read_param);
            break;
        case 3:
            p.inputs = read_entries<PanelJack>(in, read_jack);
            break;
        case 4:
            p.outputs = read_entries<PanelJack>(in, read_jack);
            break;
        case 5:
            p.lights = read_entries<PanelLight>(in, read_light);
            break;
        case 6:
            p.art = in.read_string();
            break;
        case 7:
            p.svgs = read_entries<PanelSvg>(in, read_svg);
            break;
        case 8:
            p.style = in.read_string();
            break;
        case 9:
            p.texts = read_entries<PanelText>(in, read_text);
            break;
        case 10:
            p.lines = read_entries<PanelLine>(in, read_line);
            break;
        default:
            p.screens = read_entries<PanelScreen>(in, read_screen);
        }
    });
    return p;
}

} // namespace

// Gives a whole panel or nothing: one missing required key or one value of the wrong type, even
// deep in a list, loses all of it. The result still has to pass validate_panel, as Native::panel
// does with it.
std::optional<Panel> read_panel(std::string_view bytes) {
    // The text stops at the first NUL, or runs to the end if there is none, and becomes valid
    // UTF-8 before the JSON reader sees it.
    const std::string text = kelvane_module::lossy_utf8(bytes.substr(0, bytes.find('\0')));
    auto panel = rovivev::json::read_document(text, read_whole);
    if (!panel)
        return std::nullopt;
    return std::move(*panel);
}

} // namespace native_host
