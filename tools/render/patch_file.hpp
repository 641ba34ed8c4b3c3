#pragma once

// Reading the patch the render tool plays: a JSON patch file or a .pch2 file
// of the legacy instrument.

#include "kelplugin/files.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/pch2/pch2.hpp"
#include "rovivev/result.hpp"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kel_render {

struct LoadedPatch {
    rovivev::patch::Patch patch;
    std::vector<std::string> warnings; // from the import, before the engine's own
};

// A path that does not open, or opens and does not read (a folder), answers
// with the system's words.
inline rovivev::Result<std::vector<std::uint8_t>, std::string> read_bytes(const std::string& path) {
    std::string why;
    std::optional<std::string> text = kelplugin::read_file(path, &why);
    if (!text)
        return rovivev::fail("cannot read '" + path + "': " + why);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// A patch file of the legacy instrument, named after the file's stem.
inline rovivev::Result<LoadedPatch, std::string> load_pch2(const std::vector<std::uint8_t>& bytes,
                                                           const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    auto converted = rovivev::patch::parse_pch2(bytes, stem);
    if (!converted)
        return rovivev::fail("'" + path + "' does not load: " + converted.error().text);
    return LoadedPatch{std::move(converted->patch), std::move(converted->warnings)};
}

inline rovivev::Result<LoadedPatch, std::string> load_patch(const std::string& path) {
    auto bytes = read_bytes(path);
    if (!bytes)
        return rovivev::fail(bytes.error());
    // Patch text is JSON: its first character after white space is '{'.
    auto it = bytes->begin();
    while (it != bytes->end() && std::isspace(*it))
        ++it;
    if (it == bytes->end() || *it != '{')
        return load_pch2(*bytes, path);
    auto read = rovivev::patch::Patch::from_json(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!read)
        return rovivev::fail("'" + path + "' does not load: " + read.error().text);
    return LoadedPatch{std::move(read.value()), {}};
}

} // namespace kel_render
