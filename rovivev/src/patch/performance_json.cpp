// Morphs, variations and performance settings.
#include "patch/record_json.hpp"

#include "rovivev/json/record.hpp"

namespace rovivev::patch::io {

using json::Reader;
using json::Shape;
using json::Writer;

namespace {

// Positions match the case numbers in read_morph; "min" at index 3 is case 3.
constexpr std::string_view morph_keys[] = {"knob", "module", "param", "min", "max"};
// Every field is required, so a live morph never falls back on a default.
constexpr Shape morph_shape{"struct MorphSpec", "struct MorphSpec with 5 elements", morph_keys,
                            json::required({0, 1, 2, 3, 4})};

// A stored morph has a range in place of min and max. Its base is the parameter value in the
// module when Patch::select_variation loads the variation.
constexpr std::string_view range_keys[] = {"knob", "module", "param", "range"};
constexpr Shape range_shape{"struct MorphRange", "struct MorphRange with 4 elements", range_keys,
                            json::required({0, 1, 2, 3})};

constexpr std::string_view variation_keys[] = {"params", "morphs", "dials", "settings"};
// The zero means no field is required, so an empty object reads as a default Variation.
constexpr Shape variation_shape{"struct Variation", "struct Variation with 4 elements",
                                variation_keys, 0};

// The order is shared by the case numbers in read_settings and the output of write_settings.
// Moving a key here without moving its case would load the value into the wrong member.
constexpr std::string_view settings_keys[] = {
    "morph_modes", "volume",       "active",  "glide",         "glide_time",
    "bend",        "bend_range",   "vibrato", "vibrato_cents", "vibrato_rate",
    "arpeggiator", "octave_shift", "sustain"};
// No setting is required, although write_settings puts out all thirteen. A missing one keeps its
// default from PatchSettings.
constexpr Shape settings_shape{"struct PatchSettings", "struct PatchSettings with 13 elements",
                               settings_keys, 0};

// Takes min and max as they stand, without ordering them. A morph whose max lies below its min is
// legitimate: Patch::add_morph produces one for a negative range.
MorphSpec read_morph(Reader& in) {
    MorphSpec m;
    json::read_record(in, morph_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            m.knob = in.read_int<std::uint64_t>();
            break;
        case 1:
            m.module = in.read_int<std::uint32_t>();
            break;
        case 2:
            m.param = in.read_int<std::uint64_t>();
            break;
        case 3:
            m.min = in.read_f32();
            break;
        case 4:
            m.max = in.read_f32();
            break;
        }
    });
    return m;
}

// Reads the relative form kept inside a variation; the absolute form of the live list goes through
// read_morph.
MorphRange read_range(Reader& in) {
    MorphRange m;
    json::read_record(in, range_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            m.knob = in.read_int<std::uint64_t>();
            break;
        case 1:
            m.module = in.read_int<std::uint32_t>();
            break;
        case 2:
            m.param = in.read_int<std::uint64_t>();
            break;
        case 3:
            m.range = in.read_f32();
            break;
        }
    });
    return m;
}

// A value is a positional triple and not an object, to match write_variations: [3, 0, 0.5] means
// module 3, parameter 0, value 0.5.
ParamValue read_param_value(Reader& in) {
    ParamValue v;
    json::read_fixed(in, 3, "a tuple of size 3", [&](std::size_t i) {
        if (i == 0)
            v.module = in.read_int<std::uint32_t>();
        else if (i == 1)
            v.param = in.read_int<std::uint64_t>();
        else
            v.value = in.read_f32();
    });
    return v;
}

// The length comes from the array type, but the expected text is passed separately. A caller must
// change that text when the array in PatchSettings changes size.
template <std::size_t N>
void read_u8_array(Reader& in, std::array<std::uint8_t, N>& a, std::string_view expected) {
    json::read_fixed(in, N, expected, [&](std::size_t i) { a[i] = in.read_int<std::uint8_t>(); });
}

// All parts are optional. Lists are cleared before they are filled, so a field's content replaces
// what was there and does not extend it.
Variation read_variation(Reader& in) {
    Variation v;
    json::read_record(in, variation_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            v.params.clear();
            json::read_list(in, [&] { v.params.push_back(read_param_value(in)); });
            break;
        case 1:
            v.morphs.clear();
            json::read_list(in, [&] { v.morphs.push_back(read_range(in)); });
            break;
        case 2:
            v.dials.clear();
            json::read_list(in, [&] { v.dials.push_back(in.read_f32()); });
            break;
        case 3:
            // Settings are a nested object; read_settings consumes it whole and leaves the reader
            // ready for the next field of the variation.
            v.settings = read_settings(in);
            break;
        }
    });
    return v;
}

// Writes one number per element and takes the length from the type, so the output always has the
// count that read_u8_array asks for.
template <class T, std::size_t N> void write_ints(Writer& out, const std::array<T, N>& a) {
    out.begin_array();
    for (T v : a)
        out.number(v);
    out.end_array();
}

} // namespace

// Starts from default PatchSettings and overwrites only the keys that occur. It serves the
// settings nested in a variation and can also be called on its own.
PatchSettings read_settings(Reader& in) {
    PatchSettings s;
    json::read_record(in, settings_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            // The text states the length of morph_modes; the arpeggiator field below does the same
            // with 4.
            read_u8_array(in, s.morph_modes, "an array of length 8");
            break;
        case 1:
            s.volume = in.read_int<std::uint8_t>();
            break;
        case 2:
            s.active = in.read_bool();
            break;
        case 3:
            s.glide = in.read_int<std::uint8_t>();
            break;
        case 4:
            s.glide_time = in.read_int<std::uint8_t>();
            break;
        case 5:
            s.bend = in.read_bool();
            break;
        case 6:
            s.bend_range = in.read_int<std::uint8_t>();
            break;
        case 7:
            s.vibrato = in.read_int<std::uint8_t>();
            break;
        case 8:
            s.vibrato_cents = in.read_int<std::uint8_t>();
            break;
        case 9:
            s.vibrato_rate = in.read_int<std::uint8_t>();
            break;
        case 10:
            read_u8_array(in, s.arpeggiator, "an array of length 4");
            break;
        case 11:
            // The one signed field here, so -1 is accepted; the other integers are read as
            // unsigned 8-bit values.
            s.octave_shift = in.read_int<std::int8_t>();
            break;
        case 12:
            s.sustain = in.read_bool();
            break;
        }
    });
    return s;
}

std::vector<MorphSpec> read_morphs(Reader& in) {
    std::vector<MorphSpec> v;
    json::read_list(in, [&] { v.push_back(read_morph(in)); });
    return v;
}

// Order matters: an element's position in the array is the index by which Patch::select_variation
// and active_variation refer to it.
std::vector<Variation> read_variations(Reader& in) {
    std::vector<Variation> v;
    json::read_list(in, [&] { v.push_back(read_variation(in)); });
    return v;
}

// Writes all five keys for each morph without conditions, because morph_shape requires every one
// of them on reading.
void write_morphs(Writer& out, const std::vector<MorphSpec>& morphs) {
    out.begin_array();
    for (const MorphSpec& m : morphs) {
        out.begin_object();
        out.key("knob");
        out.number(m.knob);
        out.key("module");
        out.number(m.module);
        out.key("param");
        out.number(m.param);
        out.key("min");
        out.number(m.min);
        out.key("max");
        out.number(m.max);
        out.end_object();
    }
    out.end_array();
}

// Writes every field, even one equal to its default. Reading the result back therefore does not
// depend on the defaults in PatchSettings.
void write_settings(Writer& out, const PatchSettings& s) {
    out.begin_object();
    out.key("morph_modes");
    write_ints(out, s.morph_modes);
    out.key("volume");
    out.number(s.volume);
    out.key("active");
    out.boolean(s.active);
    out.key("glide");
    out.number(s.glide);
    out.key("glide_time");
    out.number(s.glide_time);
    out.key("bend");
    out.boolean(s.bend);
    out.key("bend_range");
    out.number(s.bend_range);
    out.key("vibrato");
    out.number(s.vibrato);
    out.key("vibrato_cents");
    out.number(s.vibrato_cents);
    out.key("vibrato_rate");
    out.number(s.vibrato_rate);
    out.key("arpeggiator");
    write_ints(out, s.arpeggiator);
    out.key("octave_shift");
    out.number(s.octave_shift);
    out.key("sustain");
    out.boolean(s.sustain);
    out.end_object();
}

// Params and settings are written for every variation, while morphs and dials appear only when
// they hold something.
void write_variations(Writer& out, const std::vector<Variation>& variations) {
    out.begin_array();
    for (const Variation& v : variations) {
        out.begin_object();
        out.key("params");
        out.begin_array();
        for (const ParamValue& p : v.params) {
            // The three numbers carry no keys, so their order must stay module, param, value as in
            // read_param_value.
            out.begin_array();
            out.number(p.module);
            out.number(p.param);
            out.number(p.value);
            out.end_array();
        }
        out.end_array();
        // Without this key read_variation leaves the list as a new Variation has it.
        if (!v.morphs.empty()) {
            out.key("morphs");
            out.begin_array();
            for (const MorphRange& m : v.morphs) {
                out.begin_object();
                out.key("knob");
                out.number(m.knob);
                out.key("module");
                out.number(m.module);
                out.key("param");
                out.number(m.param);
                out.key("range");
                out.number(m.range);
                out.end_object();
            }
            out.end_array();
        }
        if (!v.dials.empty()) {
            out.key("dials");
            out.begin_array();
            for (float d : v.dials)
                out.number(d);
            out.end_array();
        }
        out.key("settings");
        // write_settings opens and closes its own object, so it follows the key directly.
        write_settings(out, v.settings);
        out.end_object();
    }
    out.end_array();
}

} // namespace rovivev::patch::io
