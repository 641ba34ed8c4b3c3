#pragma once

#include <string_view>

namespace kelplugin {

// The environment variable naming a file that log lines are appended to as well.
inline constexpr const char* log_file_variable = "KELVANE_LOG_FILE";

// Writes the text and a line feed to standard error and, when the log-file
// variable names a file, appends them there too. Never fails.
void log_line(std::string_view text);

} // namespace kelplugin
