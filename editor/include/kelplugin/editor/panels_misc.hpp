#pragma once

// Small helpers the top frame shares with the library panels and the
// standalone program.

#include "kelplugin/editor/animate.hpp"
#include "kelplugin/patch_files.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
#include <string>

namespace kelvane_ui::gui {
class Context;
}

namespace kelplugin::editor {

struct Window;

// A message for the status line and whether it is an error.
struct Message {
    std::string text;
    bool is_error = false;
    bool operator==(const Message&) const = default;
};

// "json" or "pch2" in any case.
bool is_patch_file(const std::filesystem::path& path);
// "Loaded {}" or the error "Couldn't load: {}".
Message outcome(const rovivev::Result<Loaded, std::string>& result);
// Opens the save card filled from the playing patch; checks the account in
// the background when someone is signed in.
void open_save(Window& window, Shared& shared, const PatchInfo& info);
// In the standalone program: whether its start-up report says why there is no sound.
bool no_sound(bool standalone);

} // namespace kelplugin::editor
