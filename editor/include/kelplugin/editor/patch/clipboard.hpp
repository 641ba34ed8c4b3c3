#pragma once

// The module clip: chosen modules with everything of the patch that belongs to
// them, as one compact JSON text {"kelvane_modules":1,"patch":{...}}. The text
// is kept process-wide, so every editor window of the process pastes it.

#include "rovivev/patch/patch.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelplugin::editor::patch {

struct Clip {
    std::uint32_t marker = 1; // read but not used
    rovivev::patch::Patch patch;
};

// The process-wide clip text: empty at start, replaced by every copy.
struct ClipHolder {
    std::mutex lock;
    std::optional<std::string> text;
};
extern ClipHolder CLIPBOARD;

// The longest text read as a clip; longer texts are none.
inline constexpr std::size_t max_clip_bytes = std::size_t{16} << 20;

// The compact clip text of a clip patch; none when writing fails.
std::optional<std::string> clip_text(const rovivev::patch::Patch& clip);

// Reads a clip text: an object (keys in any order, others skipped) or the array
// [marker, patch], white space around it allowed. None for anything else, for
// a clip without modules, and for texts over max_clip_bytes. The patch is taken
// as read, without the migrations of loading a file.
std::optional<Clip> read_clip(std::string_view text);

// The clip in the process-wide holder, read anew.
std::optional<Clip> clipboard();

// Replaces the process-wide clip text.
void keep_clip(std::string text);

} // namespace kelplugin::editor::patch
