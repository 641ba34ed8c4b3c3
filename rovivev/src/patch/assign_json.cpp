// Knob and controller assignments, labels and their targets.
#include "patch/record_json.hpp"

#include "rovivev/json/record.hpp"

namespace rovivev::patch::io {

using json::Reader;
using json::Shape;
using json::Type;
using json::Writer;

namespace {

// The order matters: read_ref takes position 0 as the module form and anything else as the setting
// form.
constexpr std::string_view ref_variants[] = {"module", "setting"};

// The read_record callbacks receive a field's position in its key array, so reordering these names
// means changing the matching field == 0 tests. The same holds for the other key arrays below.
constexpr std::string_view module_ref_keys[] = {"module", "param"};
constexpr Shape module_ref_shape{"struct variant ParamRef::Module",
                                 "struct variant ParamRef::Module with 2 elements", module_ref_keys,
                                 json::required({0, 1})};

constexpr std::string_view setting_ref_keys[] = {"block", "param"};
constexpr Shape setting_ref_shape{"struct variant ParamRef::Setting",
                                  "struct variant ParamRef::Setting with 2 elements",
                                  setting_ref_keys, json::required({0, 1})};

constexpr std::string_view knob_keys[] = {"knob", "target"};
constexpr Shape knob_shape{"struct KnobAssign", "struct KnobAssign with 2 elements", knob_keys,
                           json::required({0, 1})};

constexpr std::string_view ctrl_keys[] = {"cc", "target"};
constexpr Shape ctrl_shape{"struct CtrlAssign", "struct CtrlAssign with 2 elements", ctrl_keys,
                           json::required({0, 1})};

constexpr std::string_view label_keys[] = {"target", "names"};
constexpr Shape label_shape{"struct ParamLabel", "struct ParamLabel with 2 elements", label_keys,
                            json::required({0, 1})};

// Returns the position of the name in ref_variants. An unknown name is reported through the reader
// at offset at; that call must not return, since no value follows it.
std::size_t variant_index(Reader& in, std::string_view name, std::size_t at) {
    for (std::size_t i = 0; i < std::size(ref_variants); ++i)
        if (ref_variants[i] == name)
            return i;
    in.unknown_variant(name, ref_variants, at);
}

} // namespace

// Reads an object whose single key names the variant and whose value holds its fields, such as
// {"module": {"module": 3, "param": 7}}. Anything else is reported as an error on the reader.
ParamRef read_ref(Reader& in) {
    Type t = in.peek();
    // A bare string can't carry the fields, so this branch ends in an error either way: an unknown
    // name is reported as such by variant_index, a known one as a unit variant.
    if (t == Type::string) {
        // The view returned by read_string may point into scratch, so scratch has to live as long
        // as s.
        std::string scratch;
        std::string_view s = in.read_string(scratch);
        variant_index(in, s, in.offset());
        in.fail("invalid type: unit variant, expected struct variant");
    }
    if (t != Type::object)
        in.invalid_type("variant identifier");
    in.begin_object("variant identifier");
    std::string_view key;
    // An empty object names no variant, so there is nothing to dispatch on.
    if (!in.next_key(key))
        in.fail("invalid length 0, expected map with a single key");
    ParamRef r;
    // The variant must be settled before its value is read, because the key decides which shape
    // and which integer widths apply: 32 and 64 bits for a module reference, 8 and 8 for a
    // setting.
    if (variant_index(in, key, in.key_end()) == 0) {
        ParamRef::Module m;
        json::read_record(in, module_ref_shape, [&](std::size_t field) {
            if (field == 0)
                m.module = in.read_int<std::uint32_t>();
            else
                m.param = in.read_int<std::uint64_t>();
        });
        r.target = m;
    } else {
        ParamRef::Setting s;
        json::read_record(in, setting_ref_shape, [&](std::size_t field) {
            if (field == 0)
                s.block = in.read_int<std::uint8_t>();
            else
                s.param = in.read_int<std::uint8_t>();
        });
        r.target = s;
    }
    // Closes the outer object; read_record has dealt with the inner one.
    in.end_object();
    return r;
}

// Builds the list in document order. Each record starts from a fresh KnobAssign, so nothing leaks
// from one entry into the next, and the nested target is left to read_ref.
std::vector<KnobAssign> read_knobs(Reader& in) {
    std::vector<KnobAssign> v;
    json::read_list(in, [&] {
        KnobAssign a;
        json::read_record(in, knob_shape, [&](std::size_t field) {
            if (field == 0)
                a.knob = in.read_int<std::uint8_t>();
            else
                a.target = read_ref(in);
        });
        v.push_back(a);
    });
    return v;
}

std::vector<CtrlAssign> read_controllers(Reader& in) {
    std::vector<CtrlAssign> v;
    json::read_list(in, [&] {
        CtrlAssign a;
        json::read_record(in, ctrl_shape, [&](std::size_t field) {
            if (field == 0)
                a.cc = in.read_int<std::uint8_t>();
            else
                a.target = read_ref(in);
        });
        v.push_back(a);
    });
    return v;
}

// Unlike the other two lists, a label holds a nested list of strings, so the finished record is
// moved into the result instead of copied.
std::vector<ParamLabel> read_labels(Reader& in) {
    std::vector<ParamLabel> v;
    json::read_list(in, [&] {
        ParamLabel l;
        json::read_record(in, label_shape, [&](std::size_t field) {
            if (field == 0) {
                l.target = read_ref(in);
            } else {
                // Starting from an empty list means the names come from this array alone, even if
                // the callback runs for this field again.
                l.names.clear();
                json::read_list(in, [&] { l.names.push_back(in.read_string()); });
            }
        });
        v.push_back(std::move(l));
    });
    return v;
}

// Writes the form that read_ref accepts: an outer object with one key for the variant, then the
// fields inside. The key names must stay in step with ref_variants and the two reference key
// arrays.
void write_ref(Writer& out, const ParamRef& r) {
    out.begin_object();
    if (const ParamRef::Module* m = r.as_module()) {
        out.key("module");
        out.begin_object();
        out.key("module");
        out.number(m->module);
        out.key("param");
        out.number(m->param);
        out.end_object();
    } else {
        // ParamRef holds one of two alternatives, so when as_module gives null the setting pointer
        // is used without a test.
        const ParamRef::Setting* s = r.as_setting();
        out.key("setting");
        out.begin_object();
        out.key("block");
        out.number(s->block);
        out.key("param");
        out.number(s->param);
        out.end_object();
    }
    out.end_object();
}

// Mirrors read_knobs. An empty list still writes an array, which reads back as an empty list.
void write_knobs(Writer& out, const std::vector<KnobAssign>& knobs) {
    out.begin_array();
    for (const KnobAssign& a : knobs) {
        out.begin_object();
        out.key("knob");
        out.number(a.knob);
        out.key("target");
        write_ref(out, a.target);
        out.end_object();
    }
    out.end_array();
}

void write_controllers(Writer& out, const std::vector<CtrlAssign>& controllers) {
    out.begin_array();
    for (const CtrlAssign& a : controllers) {
        out.begin_object();
        out.key("cc");
        out.number(a.cc);
        out.key("target");
        write_ref(out, a.target);
        out.end_object();
    }
    out.end_array();
}

// Mirrors read_labels; a label without names gets an empty inner array, so the "names" key that
// label_shape requires is present.
void write_labels(Writer& out, const std::vector<ParamLabel>& labels) {
    out.begin_array();
    for (const ParamLabel& l : labels) {
        out.begin_object();
        out.key("target");
        write_ref(out, l.target);
        out.key("names");
        out.begin_array();
        for (const std::string& n : l.names)
            out.string(n);
        out.end_array();
        out.end_object();
    }
    out.end_array();
}

} // namespace rovivev::patch::io
