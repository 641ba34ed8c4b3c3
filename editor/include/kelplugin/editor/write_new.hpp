#pragma once

// Writing a file that must not replace one of the same name, on any
// filesystem the user's folders may lie on.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelplugin::editor {

// How a file gets a second name; ::link outside tests.
using LinkCall = int (*)(const char* from, const char* to);

// Writes `text` as the new file `target`; a file of that name is never
// replaced (`exists` is then set). The text goes to a hidden file beside it
// first, which is then linked under the name, so a reader never sees half a
// file. Where the filesystem has no hard links (FAT and exFAT drives, some
// network mounts), the name is created exclusively and written instead. The
// error text, or none when written.
std::optional<std::string> write_new_file(const std::filesystem::path& target,
                                          std::string_view text, bool& exists,
                                          LinkCall link_call = nullptr);

} // namespace kelplugin::editor
