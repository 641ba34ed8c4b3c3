#pragma once

// What the compiler writes about a compile in its JSON description of the
// program: the files it read and the soundfiles among the controls.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faust_host {

struct CompilerReport {
    std::vector<std::string> files;
    std::size_t soundfiles = 0;
};

// The report in the description's text, or none when the text isn't one or
// its list of files can't be read; a program that reads no file has no list.
// The compiler writes the paths without JSON escapes, so the list is taken
// from its one line and cut at the compiler's own separators rather than
// parsed.
std::optional<CompilerReport> compiler_report(std::string_view json);

} // namespace faust_host
