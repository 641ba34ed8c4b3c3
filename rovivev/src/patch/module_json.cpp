// Modules and cables.
#include "patch/record_json.hpp"

#include "rovivev/json/record.hpp"

namespace rovivev::patch::io {

using json::Reader;
using json::Shape;
using json::Writer;

namespace {

// The order must match the Area enumerators, because read_module casts the index found here
// straight to Area.
constexpr std::string_view area_names[] = {"voice", "fx"};

// A key's position is the field number tested by the switch in read_module: "area" sits at index 3
// and is handled by case 3. Inserting or reordering keys means renumbering the cases.
constexpr std::string_view module_keys[] = {"kind", "id",     "type_id", "area", "name", "pos",
                                            "x",    "params", "modes",   "file", "text"};
// Only fields 0 and 1, kind and id, are required. The element count in the text is separate from
// the key list, so both need changing when a field is added.
constexpr Shape module_shape{"struct ModuleInst", "struct ModuleInst with 11 elements", module_keys,
                             json::required({0, 1})};

// Positions here are the case numbers in read_cable, so "to_param" at index 6 is case 6.
constexpr std::string_view cable_keys[] = {"from",       "from_port", "to",       "to_port",
                                           "from_input", "color",     "to_param", "amount"};
// The two ends of the cable, fields 0 to 3, must be present; the other four may be left out.
constexpr Shape cable_shape{"struct CableSpec", "struct CableSpec with 8 elements", cable_keys,
                            json::required({0, 1, 2, 3})};

} // namespace

// Starts from a default ModuleInst and overwrites only the fields that occur, so an absent key
// leaves the member's default in place.
ModuleInst read_module(Reader& in) {
    ModuleInst m;
    json::read_record(in, module_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            m.kind = in.read_string();
            break;
        case 1:
            m.id = in.read_int<std::uint32_t>();
            break;
        case 2:
            m.type_id = json::read_optional(in, [&] { return in.read_int<std::uint8_t>(); });
            break;
        case 3:
            m.area = static_cast<Area>(json::read_variant(in, area_names));
            break;
        case 4:
            m.name = in.read_string();
            break;
        case 5:
            // The pair is collected in a local array and returned whole, so pos receives both
            // numbers together.
            m.pos = json::read_optional(in, [&] {
                std::array<std::uint8_t, 2> p{};
                json::read_fixed(in, 2, "a tuple of size 2",
                                 [&](std::size_t i) { p[i] = in.read_int<std::uint8_t>(); });
                return p;
            });
            break;
        case 6:
            m.x = json::read_optional(in, [&] { return in.read_int<std::uint16_t>(); });
            break;
        case 7:
            // Clearing first makes the list replace what the vector holds instead of adding to it.
            m.params.clear();
            json::read_list(in, [&] { m.params.push_back(in.read_f32()); });
            break;
        case 8:
            m.modes.clear();
            json::read_list(in, [&] { m.modes.push_back(in.read_int<std::uint8_t>()); });
            break;
        case 9:
            m.file = json::read_optional(in, [&] { return in.read_string(); });
            break;
        case 10:
            m.text = json::read_optional(in, [&] { return in.read_string(); });
            break;
        }
    });
    return m;
}

CableSpec read_cable(Reader& in) {
    CableSpec c;
    json::read_record(in, cable_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            c.from = in.read_int<std::uint32_t>();
            break;
        case 1:
            c.from_port = in.read_int<std::uint64_t>();
            break;
        case 2:
            c.to = in.read_int<std::uint32_t>();
            break;
        case 3:
            c.to_port = in.read_int<std::uint64_t>();
            break;
        case 4:
            c.from_input = in.read_bool();
            break;
        case 5:
            c.color = json::read_optional(in, [&] { return in.read_int<std::uint8_t>(); });
            break;
        case 6:
            c.to_param = json::read_optional(in, [&] { return in.read_int<std::uint64_t>(); });
            break;
        case 7:
            // write_cable leaves this key out when the amount is exactly 1, so a cable without it
            // relies on the default in CableSpec.
            c.amount = in.read_f32();
            break;
        }
    });
    return c;
}

std::vector<ModuleInst> read_modules(Reader& in) {
    std::vector<ModuleInst> v;
    json::read_list(in, [&] { v.push_back(read_module(in)); });
    return v;
}

std::vector<CableSpec> read_cables(Reader& in) {
    std::vector<CableSpec> v;
    json::read_list(in, [&] { v.push_back(read_cable(in)); });
    return v;
}

// Keys go out in the order of module_keys. Optional members are written only when set, which keeps
// "not set" distinct from any stored value.
void write_module(Writer& out, const ModuleInst& m) {
    out.begin_object();
    out.key("kind");
    out.string(m.kind);
    out.key("id");
    out.number(m.id);
    if (m.type_id) {
        out.key("type_id");
        out.number(*m.type_id);
    }
    // Only fx is spelled out; a module in any other area gets no key. A further area would need a
    // branch here as well as an entry in area_names.
    if (m.area == Area::fx) {
        out.key("area");
        out.string("fx");
    }
    if (!m.name.empty()) {
        out.key("name");
        out.string(m.name);
    }
    if (m.pos) {
        out.key("pos");
        out.begin_array();
        out.number((*m.pos)[0]);
        out.number((*m.pos)[1]);
        out.end_array();
    }
    // ModuleInst::set_place sets x only when the unit lies off a column boundary, so pos often
    // stands without it.
    if (m.x) {
        out.key("x");
        out.number(*m.x);
    }
    // Written even when empty, unlike modes below.
    out.key("params");
    out.begin_array();
    for (float v : m.params)
        out.number(v);
    out.end_array();
    if (!m.modes.empty()) {
        out.key("modes");
        out.begin_array();
        for (std::uint8_t v : m.modes)
            out.number(v);
        out.end_array();
    }
    // Tests for presence, not for content, so a file that is set but empty still goes out as an
    // empty string.
    if (m.file) {
        out.key("file");
        out.string(*m.file);
    }
    if (m.text) {
        out.key("text");
        out.string(*m.text);
    }
    out.end_object();
}

void write_cable(Writer& out, const CableSpec& c) {
    out.begin_object();
    out.key("from");
    out.number(c.from);
    out.key("from_port");
    out.number(c.from_port);
    out.key("to");
    out.number(c.to);
    out.key("to_port");
    out.number(c.to_port);
    // The key appears only for true; its absence stands for false.
    if (c.from_input) {
        out.key("from_input");
        out.boolean(true);
    }
    if (c.color) {
        out.key("color");
        out.number(*c.color);
    }
    if (c.to_param) {
        out.key("to_param");
        out.number(*c.to_param);
    }
    // Only an amount of exactly 1 is left out: 0.5 is written, and so is 0.
    if (!(c.amount == 1.0f)) {
        out.key("amount");
        out.number(c.amount);
    }
    out.end_object();
}

// Keeps the vector's order; an empty vector still gives an empty array.
void write_modules(Writer& out, const std::vector<ModuleInst>& modules) {
    out.begin_array();
    for (const ModuleInst& m : modules)
        write_module(out, m);
    out.end_array();
}

void write_cables(Writer& out, const std::vector<CableSpec>& cables) {
    out.begin_array();
    for (const CableSpec& c : cables)
        write_cable(out, c);
    out.end_array();
}

} // namespace rovivev::patch::io
