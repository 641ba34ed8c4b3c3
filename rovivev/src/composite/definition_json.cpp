// The JSON form of a composite definition.
#include "patch/record_json.hpp"

#include "rovivev/composite/composite.hpp"
#include "rovivev/json/record.hpp"

namespace rovivev::composite {

using json::Reader;
using json::Shape;
using json::Writer;

namespace {

// The order matters: read switches on a key's position here, and required takes positions too.
// Moving or inserting a key means changing the case numbers, the required list and the element
// count in the shape's text along with it.
constexpr std::string_view def_keys[] = {"name",    "category", "modules", "cables",     "inputs",
                                         "outputs", "params",   "modes",   "composites", "panel"};
// Positions 0 and 2 make name and modules the required fields; the others may be left out.
constexpr Shape def_shape{"struct CompositeDef", "struct CompositeDef with 10 elements", def_keys,
                          json::required({0, 2})};

constexpr std::string_view control_keys[] = {"name", "module", "index"};
constexpr Shape control_shape{"struct Control", "struct Control with 3 elements", control_keys,
                              json::required({0, 1, 2})};

constexpr std::string_view input_keys[] = {"name", "to"};
constexpr Shape input_shape{"struct Input", "struct Input with 2 elements", input_keys,
                            json::required({0, 1})};

constexpr std::string_view output_keys[] = {"name", "from"};
constexpr Shape output_shape{"struct Output", "struct Output with 2 elements", output_keys,
                             json::required({0, 1})};

// Only height is required, which lets write_spots leave out an empty list.
constexpr std::string_view layout_keys[] = {"height", "params", "modes", "inputs", "outputs"};
constexpr Shape layout_shape{"struct Layout", "struct Layout with 5 elements", layout_keys,
                             json::required({0})};

constexpr std::string_view spot_keys[] = {"index", "x", "y"};
constexpr Shape spot_shape{"struct Spot", "struct Spot with 3 elements", spot_keys,
                           json::required({0, 1, 2})};

// A jack is a plain pair, module first and port second, so [7, 1] is port 1 of module 7.
// write_jack has to keep this order, as there are no keys to tell the two apart.
Jack read_jack(Reader& in) {
    Jack j;
    json::read_fixed(in, 2, "a tuple of size 2", [&](std::size_t i) {
        if (i == 0)
            j.module = in.read_int<std::uint32_t>();
        else
            j.port = in.read_int<std::uint64_t>();
    });
    return j;
}

// Serves both params and modes, which share the Control form. The last branch takes position 2,
// the index.
std::vector<Control> read_controls(Reader& in) {
    std::vector<Control> v;
    json::read_list(in, [&] {
        Control c;
        json::read_record(in, control_shape, [&](std::size_t f) {
            if (f == 0)
                c.name = in.read_string();
            else if (f == 1)
                c.module = in.read_int<std::uint32_t>();
            else
                c.index = in.read_int<std::uint64_t>();
        });
        v.push_back(std::move(c));
    });
    return v;
}

std::vector<Spot> read_spots(Reader& in) {
    std::vector<Spot> v;
    json::read_list(in, [&] {
        Spot s;
        json::read_record(in, spot_shape, [&](std::size_t f) {
            if (f == 0)
                s.index = in.read_int<std::uint64_t>();
            else if (f == 1)
                s.x = in.read_f32();
            else
                s.y = in.read_f32();
        });
        v.push_back(s);
    });
    return v;
}

// Lists missing from the text stay empty, as in a fresh Layout.
Layout read_layout(Reader& in) {
    Layout l;
    json::read_record(in, layout_shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            l.height = in.read_f32();
            break;
        case 1:
            l.params = read_spots(in);
            break;
        case 2:
            l.modes = read_spots(in);
            break;
        case 3:
            l.inputs = read_spots(in);
            break;
        case 4:
            l.outputs = read_spots(in);
            break;
        }
    });
    return l;
}

void write_jack(Writer& out, const Jack& j) {
    out.begin_array();
    out.number(j.module);
    out.number(j.port);
    out.end_array();
}

// Writes the array even when it is empty; the caller decides whether the key appears at all.
void write_controls(Writer& out, const std::vector<Control>& controls) {
    out.begin_array();
    for (const Control& c : controls) {
        out.begin_object();
        out.key("name");
        out.string(c.name);
        out.key("module");
        out.number(c.module);
        out.key("index");
        out.number(c.index);
        out.end_object();
    }
    out.end_array();
}

// Writes the key itself, unlike write_controls, so that an empty list leaves no trace in the
// object.
void write_spots(Writer& out, std::string_view key, const std::vector<Spot>& spots) {
    if (spots.empty())
        return;
    out.key(key);
    out.begin_array();
    for (const Spot& s : spots) {
        out.begin_object();
        out.key("index");
        out.number(s.index);
        out.key("x");
        out.number(s.x);
        out.key("y");
        out.number(s.y);
        out.end_object();
    }
    out.end_array();
}

} // namespace

// Reads one definition as it stands in the text, calling itself for nested ones. Fields may come
// in any order, since each is stored by its key's position, and a missing optional field keeps the
// value of a fresh CompositeDef. The conversions made after loading are not done here but in
// from_json.
CompositeDef CompositeDef::read(Reader& in) {
    CompositeDef d;
    json::read_record(in, def_shape, [&](std::size_t f) {
        switch (f) {
        case 0:
            d.name = in.read_string();
            break;
        case 1:
            d.category = in.read_string();
            break;
        case 2:
            // Modules and cables go through the patch's own readers, so a definition stores them
            // in the same form as a patch does.
            d.modules = patch::io::read_modules(in);
            break;
        case 3:
            d.cables = patch::io::read_cables(in);
            break;
        case 4:
            // The list is emptied first so that it ends up with the elements of this array alone;
            // outputs and composites do the same.
            d.inputs.clear();
            json::read_list(in, [&] {
                Input i;
                json::read_record(in, input_shape, [&](std::size_t g) {
                    if (g == 0) {
                        i.name = in.read_string();
                    } else {
                        // One input can feed several inner jacks, so this is an array of pairs,
                        // while an output has a single pair.
                        i.to.clear();
                        json::read_list(in, [&] { i.to.push_back(read_jack(in)); });
                    }
                });
                d.inputs.push_back(std::move(i));
            });
            break;
        case 5:
            d.outputs.clear();
            json::read_list(in, [&] {
                Output o;
                json::read_record(in, output_shape, [&](std::size_t g) {
                    if (g == 0)
                        o.name = in.read_string();
                    else
                        o.from = read_jack(in);
                });
                d.outputs.push_back(std::move(o));
            });
            break;
        case 6:
            d.params = read_controls(in);
            break;
        case 7:
            d.modes = read_controls(in);
            break;
        case 8:
            d.composites.clear();
            // The definition is complete before it is appended, and its own nested definitions are
            // read on the way, to whatever depth the text has.
            json::read_list(in, [&] { d.composites.push_back(read(in)); });
            break;
        case 9:
            // The panel is optional in the definition itself, so having none differs from having a
            // layout without spots.
            d.panel = json::read_optional(in, [&] { return read_layout(in); });
            break;
        }
    });
    return d;
}

// Writes the keys in the order of def_keys and leaves out those that hold nothing to tell. Cables,
// inputs, outputs and params are written even when empty; modes, composites and panel are not. A
// key renamed here must be renamed in the key lists above as well, or the text can no longer be
// read back.
void CompositeDef::write(Writer& out) const {
    out.begin_object();
    out.key("name");
    out.string(name);
    // A definition in the custom category carries no such key. On reading, the category then stays
    // that of a fresh CompositeDef, so that default and custom() have to agree for the text to
    // come back the same.
    if (category != custom()) {
        out.key("category");
        out.string(category);
    }
    out.key("modules");
    patch::io::write_modules(out, modules);
    out.key("cables");
    patch::io::write_cables(out, cables);
    out.key("inputs");
    out.begin_array();
    for (const Input& i : inputs) {
        out.begin_object();
        out.key("name");
        out.string(i.name);
        out.key("to");
        out.begin_array();
        for (const Jack& j : i.to)
            write_jack(out, j);
        out.end_array();
        out.end_object();
    }
    out.end_array();
    out.key("outputs");
    out.begin_array();
    for (const Output& o : outputs) {
        out.begin_object();
        out.key("name");
        out.string(o.name);
        out.key("from");
        write_jack(out, o.from);
        out.end_object();
    }
    out.end_array();
    out.key("params");
    write_controls(out, params);
    if (!modes.empty()) {
        out.key("modes");
        write_controls(out, modes);
    }
    if (!composites.empty()) {
        out.key("composites");
        out.begin_array();
        // Nested definitions use the same method and so follow the same rules about omitted keys.
        for (const CompositeDef& d : composites)
            d.write(out);
        out.end_array();
    }
    // Height is written even when there are no spots, because the reader requires it.
    if (panel) {
        out.key("panel");
        out.begin_object();
        out.key("height");
        out.number(panel->height);
        write_spots(out, "params", panel->params);
        write_spots(out, "modes", panel->modes);
        write_spots(out, "inputs", panel->inputs);
        write_spots(out, "outputs", panel->outputs);
        out.end_object();
    }
    out.end_object();
}

// Differs from to_compact_json in layout alone; both go through write, so their content is the
// same.
std::string CompositeDef::to_json() const {
    Writer out(json::Layout::indented);
    out.reserve(128);
    write(out);
    return out.take();
}

std::string CompositeDef::to_compact_json() const {
    Writer out(json::Layout::compact);
    out.reserve(128);
    write(out);
    return out.take();
}

// Loads a definition from a whole document. A failure comes back as a message and not as a partly
// filled definition, and the conversions at the end run only after the entire text has been read.
Result<CompositeDef, std::string> CompositeDef::from_json(std::string_view text) {
    auto read_object = [](Reader& in) {
        // The top value is checked before read starts, so that anything but an object is reported
        // as a wrong type under the name in def_shape.
        if (in.peek() != json::Type::object)
            in.invalid_type(def_shape.name);
        return read(in);
    };
    auto def = json::read_document(text, read_object);
    // describe is given the text as well, so text must still be alive at this point.
    if (!def)
        return fail(def.error().describe(text));
    // The value is moved out to be changed in place by the three calls that follow. They work on
    // the finished definition, which is why they are not part of read. Code that calls read
    // directly gets a definition without them.
    CompositeDef d = std::move(def).value();
    d.rename_compiled();
    d.retire_inputs();
    d.retire_depths();
    return d;
}

} // namespace rovivev::composite
