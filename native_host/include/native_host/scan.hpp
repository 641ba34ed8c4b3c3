#pragma once

// The modules folder: module libraries (".so"), packages (".ruvazidiv") and
// bundles (".kelbundle") directly in it or in one level of maker folders.
// A scan reads only the files whose stamp changed since the last scan, then
// brings the engine's catalogue in line: a kind made by two files plays from
// the one whose path sorts first; a Faust script of the same kind plays
// instead unless the module was built from that very script; built-in kinds
// play where no installed module makes them.

#include "native_host/host.hpp"

#include "rovivev/spec/spec.hpp"
#include "ruvazidiv/verify.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace native_host {

using ScriptHashes = std::vector<std::pair<std::string, std::uint64_t>>;

// Held by a scan from start to end, so that scans never overlap.
extern std::mutex LOOKING;

// Rescans `folder`; true when a kind was added to or removed from the
// catalogue. `developer` lets unsigned modules (and failed signatures) play
// unsigned; `script_hashes` are the Faust scripts that play, with the hash of
// their source.
bool refresh_with(const std::filesystem::path& folder, std::span<const ruvazidiv::TrustedKey> keys,
                  bool developer, const ScriptHashes& script_hashes);

// What each module of the last scan made, in file order. A packaged kind whose
// opening failed shows that failure.
std::vector<Note> notes();

// One file of a folder listing.
struct Listed {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::optional<std::chrono::nanoseconds> modified;
};

// Adds the regular files of `folder` (links followed) to `files` and gives
// its subfolders; nothing for a folder that can't be listed.
std::vector<std::filesystem::path> listing(const std::filesystem::path& folder,
                                           std::vector<Listed>& files);

// The modules one file makes: (label, kind or message) each.
std::vector<std::pair<std::string, Outcome<std::shared_ptr<Native>>>>
contents(const std::filesystem::path& path, std::span<const ruvazidiv::TrustedKey> keys,
         bool developer);

// The engine specs and makers of the module files that play now.
std::vector<std::pair<const rovivev::spec::Spec*, std::string>> playing();

} // namespace native_host
