#pragma once

// The compile program's own work, in its own process: the checks on what the
// script imports, the compiler, and the check of what the compiler says it
// read. Never called in a product's process.

#include "faust_host/compile_process.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace faust_host::compiler {

// The refusal when the compiler left no account of the files it read.
inline constexpr std::string_view unreported = "Faust didn't say which files it read";

// Compiles the request with the libfaust it names; the compiler writes its
// description of the program into `report`, an empty folder.
Answer compile_here(const Request& request, const std::filesystem::path& report);

} // namespace faust_host::compiler
