#pragma once

// The kept patch file and the ways of choosing a patch: a file from disk, a
// factory patch or the empty patch "Init" all end in `load`. After each edit
// `keep_edit` makes the edited patch the kept text; `saved_as` records a save.

#include "kelplugin/files.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/shared.hpp"
#include "kelplugin/state.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin {

struct Parsed {
    rovivev::patch::Patch patch;
    std::vector<std::string> warnings;
};

// Reads a patch file by its content: JSON when the first non-blank byte is
// "{", else a .pch2 file. The error is the text shown to the user.
rovivev::Result<Parsed, std::string> parse(const PatchFile& file);

// The reader of .pch2 files: (bytes, patch name) -> patch and warnings. The
// import is in force from the start; null puts it back after a test's reader.
using Pch2Reader = std::function<rovivev::Result<Parsed, rovivev::patch::LoadError>(
    std::span<const std::uint8_t>, std::string_view)>;
void set_pch2_reader(Pch2Reader reader);

// The last path component without its extension (lossy UTF-8).
std::string stem_of(std::string_view path);

struct Loaded {
    std::string name;
    std::vector<std::string> warnings;
    bool built = false;
};

// Loads a patch file (none: the empty patch "Init"). On failure nothing changes.
rovivev::Result<Loaded, std::string> load(KelParams& params, Shared& shared,
                                          host::Gestures& gestures, std::optional<PatchFile> file);
rovivev::Result<Loaded, std::string> load_patch(KelParams& params, Shared& shared,
                                                host::Gestures& gestures,
                                                const std::filesystem::path& path);
rovivev::Result<Loaded, std::string> load_factory(KelParams& params, Shared& shared,
                                                  host::Gestures& gestures, std::size_t number);

// Makes the edited patch the kept text.
void keep_edit(Shared& shared, std::uint64_t generation, const rovivev::patch::Patch& patch);
// Records that the patch was written to `path`.
void saved_as(Shared& shared, const std::filesystem::path& path,
              std::span<const std::uint8_t> bytes);


} // namespace kelplugin
