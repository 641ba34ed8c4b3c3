// The patch text at the document level.
#include "patch/record_json.hpp"

#include "rovivev/json/record.hpp"
#include "rovivev/patch/patch.hpp"

namespace rovivev::patch {

using json::Reader;
using json::Shape;
using json::Writer;

namespace {

// The position of a key is the field number that Patch::read switches on, so a new key goes at the
// end together with a new case there.
constexpr std::string_view patch_keys[] = {
    "name",   "modules",    "cables", "morphs",      "variations", "active_variation",
    "voices", "voice_mode", "knobs",  "controllers", "labels",     "notes",
    "author", "type",       "format", "composites"};
// Fields 1 and 2, modules and cables, are the required ones. The 16 in the message is plain text
// and has to follow the length of patch_keys by hand.
constexpr Shape patch_shape{"struct Patch", "struct Patch with 16 elements", patch_keys,
                            json::required({1, 2})};

// Patch::read casts the position of the matched name straight to the enum, so the order here and
// in format_names must match the enumerators of VoiceMode and Format.
constexpr std::string_view voice_mode_names[] = {"poly", "mono", "legato"};
constexpr std::string_view format_names[] = {"legacy", "mixed", "modern"};

// About how many values and text bytes the patch text holds, so that the text
// can be made in one piece (growing a long text step by step costs more than
// writing it).
std::size_t size_hint(const std::vector<ModuleInst>& modules, const std::vector<CableSpec>& cables,
                      const std::vector<composite::CompositeDef>& defs, std::size_t& text) {
    // Values are returned, but text bytes are added to the caller's running total, which is never
    // reset here; that lets the nested calls for definitions inside definitions share one sum.
    std::size_t values = 0;
    for (const ModuleInst& m : modules) {
        values += 12 + m.params.size() + m.modes.size();
        text += m.kind.size() + m.name.size() + (m.file ? m.file->size() : 0) +
                (m.text ? m.text->size() : 0);
    }
    values += cables.size() * 9;
    for (const composite::CompositeDef& d : defs) {
        values += 20 + d.inputs.size() * 6 + d.outputs.size() * 5 +
                  (d.params.size() + d.modes.size()) * 4;
        text += d.name.size() + d.category.size();
        values += size_hint(d.modules, d.cables, d.composites, text);
    }
    return values;
}

// Both text forms come through here and differ only in layout. The size worked out first is just a
// reservation: a wrong guess costs time or memory, not correctness.
std::string write_patch(const Patch& p, json::Layout layout) {
    std::size_t text = p.name.size() + p.notes.size() + p.author.size() + p.type.size();
    std::size_t values = 20 + size_hint(p.modules, p.cables, p.composites, text);
    values += p.morphs.size() * 6;
    for (const Variation& v : p.variations)
        values += 40 + v.params.size() * 4 + v.morphs.size() * 5 + v.dials.size();
    values += (p.knobs.size() + p.controllers.size()) * 8;
    for (const ParamLabel& l : p.labels) {
        values += 8 + l.names.size();
        for (const std::string& n : l.names)
            text += n.size();
    }
    Writer out(layout);
    // Each value is reckoned at 22 bytes when indented and 11 when compact. With 500 text bytes
    // and 100 values that reserves 2700 or 1600 bytes.
    out.reserve(text + values * (layout == json::Layout::indented ? 22 : 11));
    p.write(out);
    return out.take();
}

} // namespace

// Fills a fresh Patch field by field; a field the text doesn't bring keeps the default that Patch
// gives it. No migration happens here, so the result may still hold old kinds and retired inputs
// until from_json has gone over it.
Patch Patch::read(Reader& in) {
    Patch p;
    json::read_record(in, patch_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.name = in.read_string();
            break;
        case 1:
            p.modules = io::read_modules(in);
            break;
        case 2:
            p.cables = io::read_cables(in);
            break;
        case 3:
            p.morphs = io::read_morphs(in);
            break;
        case 4:
            p.variations = io::read_variations(in);
            break;
        case 5:
            p.active_variation = in.read_int<std::uint64_t>();
            break;
        case 6:
            p.voices = json::read_optional(in, [&] { return in.read_int<std::uint8_t>(); });
            break;
        case 7:
            p.voice_mode = json::read_optional(in, [&] {
                return static_cast<VoiceMode>(json::read_variant(in, voice_mode_names));
            });
            break;
        case 8:
            p.knobs = io::read_knobs(in);
            break;
        case 9:
            p.controllers = io::read_controllers(in);
            break;
        case 10:
            p.labels = io::read_labels(in);
            break;
        case 11:
            p.notes = in.read_string();
            break;
        case 12:
            p.author = in.read_string();
            break;
        case 13:
            p.type = in.read_string();
            break;
        case 14:
            p.format = json::read_optional(
                in, [&] { return static_cast<Format>(json::read_variant(in, format_names)); });
            break;
        case 15:
            // Entries are appended one by one, so the list is emptied first to hold just what this
            // key brings.
            p.composites.clear();
            json::read_list(in, [&] { p.composites.push_back(composite::CompositeDef::read(in)); });
            break;
        }
    });
    return p;
}

// The first five keys are written even when empty, and modules and cables must be, since reading
// requires them. The later ones appear only when they hold something, so an absent key and an
// empty value look the same in the text.
void Patch::write(Writer& out) const {
    out.begin_object();
    out.key("name");
    out.string(name);
    out.key("modules");
    io::write_modules(out, modules);
    out.key("cables");
    io::write_cables(out, cables);
    out.key("morphs");
    io::write_morphs(out, morphs);
    out.key("variations");
    io::write_variations(out, variations);
    if (active_variation != 0) {
        out.key("active_variation");
        out.number(active_variation);
    }
    if (voices) {
        out.key("voices");
        out.number(*voices);
    }
    if (voice_mode) {
        out.key("voice_mode");
        out.string(to_string(*voice_mode));
    }
    if (!knobs.empty()) {
        out.key("knobs");
        io::write_knobs(out, knobs);
    }
    if (!controllers.empty()) {
        out.key("controllers");
        io::write_controllers(out, controllers);
    }
    if (!labels.empty()) {
        out.key("labels");
        io::write_labels(out, labels);
    }
    if (!notes.empty()) {
        out.key("notes");
        out.string(notes);
    }
    if (!author.empty()) {
        out.key("author");
        out.string(author);
    }
    if (!type.empty()) {
        out.key("type");
        out.string(type);
    }
    if (format) {
        out.key("format");
        out.string(to_string(*format));
    }
    if (!composites.empty()) {
        out.key("composites");
        out.begin_array();
        for (const composite::CompositeDef& d : composites)
            d.write(out);
        out.end_array();
    }
    out.end_object();
}

// Reads the text and then brings older patches up to date. A json::Error becomes a LoadError with
// a description made from the text; other exceptions pass through. The migrations run only on a
// patch that was read to the end.
Result<Patch, LoadError> Patch::from_json(std::string_view text) {
    Patch p;
    try {
        Reader in(text);
        p = read(in);
        in.finish();
    } catch (const json::Error& e) {
        return fail(LoadError{LoadError::Kind::Json, e.describe(text)});
    }
    // The order matters: the two later steps look up specs by kind, so kinds are renamed first.
    // retire_inputs reads depth knobs at their present values, and retire_depths puts such knobs
    // back to their defaults, so it comes last.
    p.rename_compiled();
    p.retire_inputs();
    p.retire_depths();
    return p;
}

std::string Patch::to_json() const {
    return write_patch(*this, json::Layout::indented);
}

std::string Patch::to_compact_json() const {
    return write_patch(*this, json::Layout::compact);
}

// Gives the kind's name with the quoted, escaped text, such as Json("bad \"x\""). Bytes from 0x80
// up are copied as they are, which leaves UTF-8 text whole.
std::string LoadError::debug() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string s;
    switch (kind) {
    case Kind::Json:
        s = "Json";
        break;
    case Kind::UnknownModule:
        s = "UnknownModule";
        break;
    case Kind::BadFile:
        s = "BadFile";
        break;
    }
    s += "(\"";
    for (char ch : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and be
        // taken for control characters below 0x20.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                s += "\\u{";
                if (c >= 16)
                    s += hex[c >> 4];
                s += hex[c & 15];
                s += '}';
            } else {
                s += ch;
            }
        }
    }
    s += "\")";
    return s;
}

} // namespace rovivev::patch
