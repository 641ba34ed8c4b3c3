/*
 * Reads settings.json into a Settings value and falls back on defaults rather than failing. Each
 * record has a table of keys, and the reader hands back the position of the key it met, which the
 * switch turns into a member. The layout and standalone records are cut out and parsed on their
 * own, so a bad value inside one resets that record alone. Other errors reach Settings::read,
 * which logs them and gives up the whole file.
 */
#include "kelplugin/files.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/text.hpp"
#include "rovivev/json/record.hpp"

namespace kelplugin::settings {

namespace fs = std::filesystem;
namespace json = rovivev::json;

namespace {

// Counterpart of put_name in the writer, which stores a missing name as null.
std::optional<std::string> read_name(json::Reader& in) {
    return json::read_optional(in, [&] { return in.read_string(); });
}

std::optional<fs::path> read_path(json::Reader& in) {
    return json::read_optional(in, [&] { return fs::path(in.read_string()); });
}

// Reads a nested record from its own text; any failure gives the defaults.
template <class T, class F> T convert(json::Reader& in, F&& read) {
    std::string_view source = in.skip(); // a syntax error here fails the whole file
    // The outer reader has already moved past the record, so it can go on with the next key
    // whatever happens here. A layout whose "areas" is a number, for example, becomes a default
    // Layout while the theme beside it is still read.
    auto r = json::read_document(source, [&](json::Reader& sub) { return read(sub); });
    return r ? std::move(r).value() : T{};
}

Layout read_layout(json::Reader& in) {
    static constexpr std::string_view keys[] = {"keyboard_height", "notes_height", "areas",
                                                "voice_share"};
    static constexpr json::Shape shape{"struct Layout", "struct Layout with 4 elements", keys};
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    // Starts from the member defaults, so a key that is absent from the text leaves its default in
    // place.
    Layout l;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            l.keyboard_height = in.read_f32();
            break;
        case 1:
            l.notes_height = in.read_f32();
            break;
        case 2:
            json::read_fixed(in, 2, "a tuple of size 2",
                             [&](std::size_t i) { l.areas[i] = in.read_bool(); });
            break;
        case 3:
            l.voice_share = in.read_f32();
            break;
        }
    });
    return l;
}

// Takes three forms: the words "first" and "none", and an object such as {"port": "Keys"} for a
// named port. Another word is reported as an unknown variant, which makes the enclosing standalone
// record fall back on its defaults.
MidiInput read_midi(json::Reader& in) {
    if (in.peek() == json::Type::string) {
        std::string word = in.read_string();
        if (word == "first")
            return {};
        if (word == "none")
            return {MidiInput::Kind::none, {}};
        static constexpr std::string_view names[] = {"first", "none", "port"};
        in.unknown_variant(word, names);
    }
    static constexpr std::string_view keys[] = {"port"};
    // Unlike the other shapes here, this one marks its key as required: an object without "port"
    // names no input to open.
    static constexpr json::Shape shape{"enum MidiInput", "enum MidiInput", keys,
                                       json::required({0}), true};
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    // The object form stands for a port and nothing else, so the kind is set before reading. With
    // a single key, the callback needs no field number.
    MidiInput m{MidiInput::Kind::port, {}};
    json::read_record(in, shape, [&](std::size_t) { m.port = in.read_string(); });
    return m;
}

StandaloneSettings read_standalone(json::Reader& in) {
    static constexpr std::string_view keys[] = {"output", "input", "midi"};
    static constexpr json::Shape shape{"struct StandaloneSettings",
                                       "struct StandaloneSettings with 3 elements", keys};
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    StandaloneSettings s;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            s.output = read_name(in);
            break;
        case 1:
            s.input = read_name(in);
            break;
        case 2:
            s.midi = read_midi(in);
            break;
        }
    });
    return s;
}

// The case numbers are positions in `keys`: "layout" is at index 5 and so lands in case 5. A key
// put in the middle shifts every case after it, and the element count in the shape's text has to
// be changed as well.
Settings read_settings(json::Reader& in) {
    static constexpr std::string_view keys[] = {
        "user_patch_dir", "patch_bank", "keyboard",         "keyboard_open",
        "notes_open",     "layout",     "modules_dir",      "samples_dir",
        "standalone",     "theme",      "unsigned_modules", "no_update_check"};
    static constexpr json::Shape shape{"struct Settings", "struct Settings with 12 elements", keys};
    if (in.peek() != json::Type::object)
        in.invalid_type(shape.name);
    Settings s;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            s.user_patch_dir = read_path(in);
            break;
        case 1: {
            std::string bank = in.read_string();
            // An unknown word is not an error here but selects the factory bank, so one unfamiliar
            // bank name doesn't cost the user the other settings.
            s.patch_bank = bank == "user"      ? PatchBank::user
                           : bank == "library" ? PatchBank::library
                                               : PatchBank::factory;
            break;
        }
        case 2:
            s.keyboard = read_name(in);
            break;
        case 3:
            s.keyboard_open = in.read_bool();
            break;
        case 4:
            s.notes_open = in.read_bool();
            break;
        case 5:
            // Goes through lenient instead of calling read_layout directly, so that an error
            // inside the record stays there.
            s.layout = lenient<Layout>(in);
            break;
        case 6:
            s.modules_dir = read_path(in);
            break;
        case 7:
            s.samples_dir = read_path(in);
            break;
        case 8:
            s.standalone = lenient<StandaloneSettings>(in);
            break;
        case 9:
            s.theme = read_name(in);
            break;
        case 10:
            s.unsigned_modules = in.read_bool();
            break;
        case 11:
            s.no_update_check = in.read_bool();
            break;
        }
    });
    return s;
}

} // namespace

// Outside the unnamed namespace because the template is declared in an included header, while the
// readers it uses stay private to this one.
template <> Layout lenient<Layout>(json::Reader& in) {
    return convert<Layout>(in, read_layout);
}

template <> StandaloneSettings lenient<StandaloneSettings>(json::Reader& in) {
    return convert<StandaloneSettings>(in, read_standalone);
}

Settings Settings::read(const fs::path& file) {
    // No text or text that isn't UTF-8 gives the defaults without a warning from this function;
    // only a parse failure is logged below.
    std::optional<std::string> text = read_file(file);
    if (!text || !text::valid_utf8(*text))
        return {};
    auto r = json::read_document(*text, read_settings);
    if (!r) {
        log_line("Warning: Ignoring invalid settings file " + file.string() + ": " +
                 r.error().describe(*text));
        return {};
    }
    return std::move(r).value();
}

// Uses the same directory and file name as Settings::save, so the two must change together.
Settings Settings::load() {
    if (auto data = data_dir())
        return read(*data / "settings.json");
    return {};
}

} // namespace kelplugin::settings
