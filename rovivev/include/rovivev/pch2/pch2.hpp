#pragma once

// Nord Rivirav G2 patch files (.pch2), read only: the file's content kept close
// to the file, and its conversion into a patch of legacy modules.

#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::pch2 {

// The areas and the settings as a file numbers them.
inline constexpr std::uint8_t fx_location = 0;
inline constexpr std::uint8_t voice_location = 1;
inline constexpr std::uint8_t settings_location = 2;

// A knob of a module, or a value of a settings group (location 2).
struct Pch2Target {
    std::uint8_t location = 0;
    std::uint8_t module = 0; // module index, or the settings group
    std::uint8_t param = 0;
    bool operator==(const Pch2Target&) const = default;
};

struct Pch2Module {
    std::uint8_t location = 0;
    std::uint8_t index = 0;
    std::uint8_t type_id = 0;
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint8_t color = 0;
    std::vector<std::uint8_t> modes;
    std::string name;
    std::vector<std::vector<std::uint8_t>> params; // one list per variation
    bool operator==(const Pch2Module&) const = default;
};

struct Pch2Cable {
    bool from_input = false; // `from`/`from_port` name an input jack
    std::uint8_t location = 0;
    std::uint8_t color = 0;
    std::uint8_t from = 0;
    std::uint8_t from_port = 0;
    std::uint8_t to = 0;
    std::uint8_t to_port = 0;
    bool operator==(const Pch2Cable&) const = default;
};

struct Pch2Morph {
    std::uint8_t variation = 0;
    Pch2Target target;
    std::uint8_t morph = 0; // the morph group
    std::int8_t range = 0;
    bool operator==(const Pch2Morph&) const = default;
};

struct Pch2Knob {
    std::uint8_t knob = 0; // position in the assignment list
    Pch2Target target;
    bool operator==(const Pch2Knob&) const = default;
};

struct Pch2Ctrl {
    std::uint8_t cc = 0;
    Pch2Target target;
    bool operator==(const Pch2Ctrl&) const = default;
};

struct Pch2Label {
    Pch2Target target;
    std::vector<std::string> texts;
    bool operator==(const Pch2Label&) const = default;
};

// The performance settings: per variation, per settings group in file order,
// the group's values.
struct Settings {
    std::vector<std::vector<std::vector<std::uint8_t>>> variations;

    // The settings of variation `v`; whatever is missing takes its default.
    patch::PatchSettings patch_settings(std::uint64_t v) const;

    bool operator==(const Settings&) const = default;
};

// A converted patch and what could not be mapped, in the order it arose.
struct Converted {
    patch::Patch patch;
    std::vector<std::string> warnings;
};

struct Pch2 {
    std::vector<Pch2Module> modules;
    std::vector<Pch2Cable> cables;
    std::vector<Pch2Morph> morphs;
    Settings settings;
    std::vector<Pch2Knob> knobs;
    std::vector<Pch2Ctrl> controllers;
    std::vector<Pch2Label> labels;
    std::string notes;
    std::uint64_t variations = 0; // the largest variation count of the module values
    std::uint8_t voices = 0;
    std::uint8_t mono_poly = 0;
    std::uint8_t variation = 0; // the active variation
    std::uint8_t category = 0;
    std::uint8_t version = 0;

    // The patch of legacy modules this file describes. Never fails.
    Converted to_patch(std::string_view name) const;

    bool operator==(const Pch2&) const = default;
};

// Sound categories by number; 0 is none.
inline constexpr std::array<std::string_view, 16> CATEGORIES = {
    "",     "Acoustic", "Sequencer", "Bass",  "Classic", "Drum",     "Fantasy", "FX",
    "Lead", "Organ",    "Pad",       "Piano", "Synth",   "Audio In", "User 1",  "User 2"};

// The category's name; empty for 0 and for numbers past the list.
std::string_view category_name(std::uint8_t category);

// Reads a file's bytes, or says why they are not a readable patch file (the
// BadFile alternative).
Result<Pch2, patch::LoadError> read(std::span<const std::uint8_t> bytes);

} // namespace rovivev::pch2

namespace rovivev::patch {

// Reads a .pch2 file's bytes and converts them into a patch named `name`.
Result<pch2::Converted, LoadError> parse_pch2(std::span<const std::uint8_t> bytes,
                                              std::string_view name);

} // namespace rovivev::patch
