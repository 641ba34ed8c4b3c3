#pragma once

// What publishing a saved patch to the community library carries: the choice
// made on the save card, the job the share task runs, and its answer.

#include "kelplugin/library/error.hpp"
#include "kelplugin/library/records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::library {

// The publish options of a save request.
struct ShareChoice {
    std::string licence;
    std::string changes; // the notes of a new version
    // The library item this publishes a new version of; none for a new item.
    std::optional<std::string> item;
    bool new_version() const { return item.has_value(); }
};

struct ShareJob {
    ShareChoice choice;
    std::filesystem::path path;                       // the saved file
    std::string text;                                 // what was written
    std::optional<std::vector<std::uint8_t>> picture; // PNG
    std::optional<std::string> origin;                // SHA-256 of the file first loaded
};

} // namespace kelplugin::library
