/*
 * Small helpers that recognise patch files by extension, word the result of a load, and tell
 * whether the standalone program started with a problem.
 */
#include "kelplugin/editor/panels_misc.hpp"

#include "kelplugin/editor/window.hpp"
#include "kelplugin/standalone/report.hpp"
#include "kelplugin/text.hpp"

#include <algorithm>
#include <cctype>

namespace kelplugin::editor {

bool is_patch_file(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // Taken as unsigned char because std::tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".json" || ext == ".pch2";
}

Message outcome(const rovivev::Result<Loaded, std::string>& result) {
    if (result)
        return {"Loaded " + result->name, false};
    return {"Couldn't load: " + result.error(), true};
}

bool no_sound(bool standalone) {
    if (!standalone)
        return false;
    // Without a start report the answer is false too.
    const auto report = standalone::started();
    return report && report->problem;
}

} // namespace kelplugin::editor
