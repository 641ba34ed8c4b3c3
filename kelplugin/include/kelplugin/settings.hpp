#pragma once

// The user's settings: "settings.json" in the data folder, read leniently
// field by field and written back whole.

#include "kelplugin/folders.hpp"
#include "rovivev/json/reader.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace kelplugin::settings {

// Which source the patch browser shows.
enum class PatchBank { user, library, factory };

// Sizes and splits of the editor's panels; the editor limits them where it uses them.
struct Layout {
    float keyboard_height = 180.0f;
    float notes_height = 110.0f;
    std::array<bool, 2> areas{true, false}; // voice area, effects area
    float voice_share = 0.6f;
    bool operator==(const Layout&) const = default;
};

struct MidiInput {
    enum class Kind { first, none, port };
    Kind kind = Kind::first;
    std::string port; // the port's name when kind is port
    bool operator==(const MidiInput&) const = default;
};

// The standalone program's device choices.
struct StandaloneSettings {
    std::optional<std::string> output;
    std::optional<std::string> input;
    MidiInput midi;
    bool operator==(const StandaloneSettings&) const = default;
};

// Why a save failed.
struct IoError {
    enum class Kind { not_found, other, system };
    Kind kind = Kind::other;
    std::string message;
};

struct Settings {
    std::optional<std::filesystem::path> user_patch_dir;
    PatchBank patch_bank = PatchBank::factory;
    std::optional<std::string> keyboard;
    bool keyboard_open = false;
    bool notes_open = false;
    Layout layout;
    std::optional<std::filesystem::path> modules_dir;
    std::optional<std::filesystem::path> samples_dir;
    StandaloneSettings standalone;
    std::optional<std::string> theme;
    bool unsigned_modules = false; // developer mode
    bool no_update_check = false;

    bool operator==(const Settings&) const = default;

    // Never fails: a missing or unreadable file gives the defaults silently,
    // an invalid one logs "Ignoring invalid settings file ..." and gives them too.
    static Settings read(const std::filesystem::path& file);
    // The data folder's settings, or the defaults without a data folder.
    static Settings load();
    // Writes the data folder's "settings.json"; the error when that failed.
    std::optional<IoError> save() const;
};

// The settings as the file holds them: two-space indented JSON, keys in
// their fixed order. Fails (none) when a path is not UTF-8.
std::optional<std::string> to_json(const Settings& settings);

// Reads the nested record at the reader. A value that is JSON but not a valid
// record gives the record's defaults; text that is not JSON throws the
// reader's error.
template <class T> T lenient(rovivev::json::Reader& in);
template <> Layout lenient<Layout>(rovivev::json::Reader& in);
template <> StandaloneSettings lenient<StandaloneSettings>(rovivev::json::Reader& in);

} // namespace kelplugin::settings
