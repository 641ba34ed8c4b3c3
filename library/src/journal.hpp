#pragma once

// The record of an install's steps on disk, and taking the steps back or
// finishing them from it.

#include "kelplugin/library/changes.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::library::journal {

// The record's text; none when a path isn't valid UTF-8.
std::optional<std::string> text(std::span<const Step> steps);
// The steps of a record; none when it doesn't read.
std::optional<std::vector<Step>> parse(std::string_view text);

// Takes the steps back, the last first. Each is taken back only as far as it
// was taken: a step recorded but never taken changes nothing.
void undo(std::span<const Step> steps);
// Drops what the steps kept for taking them back (second names, temporary
// files): the install stays.
void forget(std::span<const Step> steps);

// Syncs the folder itself, so that the names made in it last a power cut.
void sync_folder(const fs::path& folder);

} // namespace kelplugin::library::journal
