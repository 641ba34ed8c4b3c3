#pragma once

// The community patch bank's tasks, as the top frame polls them.

#include "kelplugin/editor/panels_misc.hpp"

#include <filesystem>
#include <optional>
#include <variant>

namespace kelplugin::editor::library_bank {

struct Load {
    std::filesystem::path path;
};
using Polled = std::variant<std::monostate, Load, Message>;

struct LibraryBank {
    Polled poll() { return std::monostate{}; }
};

} // namespace kelplugin::editor::library_bank
