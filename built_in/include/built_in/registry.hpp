#pragma once

// The built-in native modules, registered with the native host once per
// process, in a fixed order.

#include "kelvane_module.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace built_in {

// Fills a built-in function table with one module's entry points.
using Filler = kelvane_built_in_table& (*)(kelvane_built_in_table&) noexcept;

// The built-ins' fillers in registration order.
std::span<const Filler> fillers();

// Registers every filler's module, one failing not stopping the others: one
// outcome per filler, in order, none for success, else why it doesn't play.
std::vector<std::optional<std::string>> register_fillers(std::span<const Filler> list);

// Registers the built-in modules on the first call; every call, from any
// thread, gives the first call's outcomes (concurrent first callers wait).
const std::vector<std::optional<std::string>>& register_all();

} // namespace built_in
