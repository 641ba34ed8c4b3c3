/*
 * Turns a Settings value into JSON text and writes it to settings.json in the user's data
 * directory. The text is built completely in memory first, so a value with no JSON form is found
 * before the file is touched. Keys and words have to match those the settings reader knows. Each
 * failed save is logged and also returned to the caller.
 */
#include "kelplugin/files.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/text.hpp"
#include "rovivev/json/writer.hpp"

#include <system_error>

namespace kelplugin::settings {

namespace fs = std::filesystem;
namespace json = rovivev::json;

namespace {

// False when the path is not UTF-8 and so has no JSON form.
bool put_path(json::Writer& w, const std::optional<fs::path>& p) {
    // No path is a success and is written as null. On false the key has been written but has no
    // value, so the caller must give up the whole text.
    if (!p) {
        w.null();
        return true;
    }
    if (!text::valid_utf8(p->native()))
        return false;
    w.string(p->native());
    return true;
}

void put_name(json::Writer& w, const std::optional<std::string>& name) {
    if (name)
        w.string(*name);
    else
        w.null();
}

// The words are those read_settings compares with; "factory" is also what the reader picks for a
// word it doesn't know.
std::string_view bank_word(PatchBank b) {
    switch (b) {
    case PatchBank::user:
        return "user";
    case PatchBank::library:
        return "library";
    case PatchBank::factory:
        break;
    }
    return "factory";
}

} // namespace

std::optional<std::string> to_json(const Settings& s) {
    json::Writer w;
    w.begin_object();
    w.key("user_patch_dir");
    if (!put_path(w, s.user_patch_dir))
        return std::nullopt;
    w.key("patch_bank");
    w.string(bank_word(s.patch_bank));
    w.key("keyboard");
    put_name(w, s.keyboard);
    w.key("keyboard_open");
    w.boolean(s.keyboard_open);
    w.key("notes_open");
    w.boolean(s.notes_open);
    w.key("layout");
    w.begin_object();
    w.key("keyboard_height");
    w.number(s.layout.keyboard_height);
    w.key("notes_height");
    w.number(s.layout.notes_height);
    w.key("areas");
    w.begin_array();
    w.boolean(s.layout.areas[0]);
    w.boolean(s.layout.areas[1]);
    w.end_array();
    w.key("voice_share");
    w.number(s.layout.voice_share);
    w.end_object();
    w.key("modules_dir");
    if (!put_path(w, s.modules_dir))
        return std::nullopt;
    // Left out when not set, as are the two flags near the end; the reader then keeps its default
    // for the absent key.
    if (s.samples_dir) {
        w.key("samples_dir");
        if (!put_path(w, s.samples_dir))
            return std::nullopt;
    }
    w.key("standalone");
    w.begin_object();
    w.key("output");
    put_name(w, s.standalone.output);
    w.key("input");
    put_name(w, s.standalone.input);
    w.key("midi");
    // The forms read_midi accepts: a bare word for first and none, and an object for a port, so a
    // port that happens to be called "none" can't be mistaken for the word.
    switch (s.standalone.midi.kind) {
    case MidiInput::Kind::first:
        w.string("first");
        break;
    case MidiInput::Kind::none:
        w.string("none");
        break;
    case MidiInput::Kind::port:
        w.begin_object();
        w.key("port");
        w.string(s.standalone.midi.port);
        w.end_object();
        break;
    }
    w.end_object();
    w.key("theme");
    put_name(w, s.theme);
    if (s.unsigned_modules) {
        w.key("unsigned_modules");
        w.boolean(true);
    }
    if (s.no_update_check) {
        w.key("no_update_check");
        w.boolean(true);
    }
    w.end_object();
    return w.take();
}

// None means saved; an error value means the settings were not stored.
std::optional<IoError> Settings::save() const {
    auto data = data_dir();
    if (!data) {
        log_line("Warning: Couldn't save the settings: no user data directory");
        return IoError{IoError::Kind::not_found, "no user data directory"};
    }
    fs::path file = *data / "settings.json";
    // The callers go on with the choice in memory; the log says why it isn't kept.
    auto failed = [&](IoError error) {
        // The file name is converted lossily because a path need not be UTF-8, while the log line
        // should still be readable.
        log_line("Warning: Couldn't save the settings in " + text::lossy_utf8(file.native()) +
                 ": " + error.message);
        return error;
    };
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    // Also passed when there was no parent to create, since `ec` then still holds no error. A
    // directory that already exists isn't an error either.
    if (ec)
        return failed(IoError{IoError::Kind::system, ec.message()});
    // Done before write_text, so a path that can't be encoded leaves the earlier settings file as
    // it was.
    std::optional<std::string> text = to_json(*this);
    if (!text)
        return failed(IoError{IoError::Kind::other, "path is not valid UTF-8"});
    std::string error;
    if (!write_text(file, *text, &error))
        return failed(IoError{IoError::Kind::system, error});
    return std::nullopt;
}

} // namespace kelplugin::settings
