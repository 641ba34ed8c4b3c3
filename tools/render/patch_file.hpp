#pragma once

// Reading the patch the render tool plays: a JSON patch file or a .pch2 file
// of the legacy instrument.

#include "kelplugin/files.hpp"
#include "kelplugin/patch_files.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"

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

// A JSON patch file or a .pch2 file, told apart and refused as the products
// do: a file that doesn't read as a patch is said in the user's words.
inline rovivev::Result<LoadedPatch, std::string> load_patch(const std::string& path) {
    auto bytes = read_bytes(path);
    if (!bytes)
        return rovivev::fail(bytes.error());
    kelplugin::PatchFile file;
    file.path = path;
    file.bytes = std::move(bytes).value();
    auto parsed = kelplugin::parse(file);
    if (!parsed)
        return rovivev::fail(parsed.error());
    return LoadedPatch{std::move(parsed->patch), std::move(parsed->warnings)};
}

} // namespace kel_render
