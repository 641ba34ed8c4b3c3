#pragma once

// What publishing a saved patch to the community library carries: the choice
// made on the save card, the job the share task runs, and its answer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::library {

// The publish options of a save request.
struct ShareChoice {
    // The library item this publishes a new version of; none for a new item.
    std::optional<std::string> item;
    bool new_version() const { return item.has_value(); }
};

struct ShareJob {
    ShareChoice choice;
    std::filesystem::path path;                       // the saved file
    std::string text;                                 // what was written
    std::optional<std::vector<std::uint8_t>> picture; // PNG
    std::optional<std::string> origin;
};

// A published item: its version and the path of its page on the store's site.
struct SharedItem {
    std::uint32_t version = 0;
    std::string page;
};

struct Error {
    std::string text;
};

} // namespace kelplugin::library
