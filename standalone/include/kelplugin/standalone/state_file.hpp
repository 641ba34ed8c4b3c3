#pragma once

// "standalone.json" in the data folder: the parameter values, the kept patch,
// the play state and the window size, in the earlier plug-in state layout.

#include "kelplugin/params.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace kelplugin::standalone {

inline constexpr const char* state_file_name = "standalone.json";

// The file's text: compact, keys in ascending order. A session restored but
// not yet applied (the worker still scans the modules folder) is written as
// it came.
std::string state_of(const KelParams& params);

// Writes the file in `folder` (the data folder when none is given) through a
// file beside it and a rename, so a crash never leaves half a file. Failures
// are logged. False when nothing was saved (no data folder, or a failure).
bool save_state(const KelParams& params,
                const std::optional<std::filesystem::path>& folder = std::nullopt);

// Reads the file and applies it: parameters (smoothers snapped), window size,
// and the kept state for the worker. Failures are logged; a missing file is not.
// A file that does not read, wholly or in one of its fields, is first copied
// to "standalone.json.bad", which no save overwrites; the notice for the
// window then says so, and names the fields left out when the rest was kept.
std::optional<std::string>
restore(KelParams& params, const std::optional<std::filesystem::path>& folder = std::nullopt);

inline constexpr const char* kept_aside_suffix = ".bad";

} // namespace kelplugin::standalone
