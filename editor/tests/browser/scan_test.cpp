// The patch folder as the browser lists it: one row per file, and rows that
// never read the same within a folder.

#include "kelplugin/editor/browser.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace browser = kelplugin::editor::browser;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "{}";
}

// Each row as (folder, name).
std::vector<std::pair<std::string, std::string>> rows(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    const browser::Walk walk = browser::scan(folder);
    if (!walk.entries)
        return out;
    for (const browser::Entry& e : *walk.entries)
        out.push_back({e.folder, e.name});
    return out;
}

} // namespace

// A patch saved as "cut.json" beside an imported "cut.pch2": two rows a
// musician can tell apart; a name alone in its folder, or repeated in another
// folder, keeps its plain name.
TEST(PatchFolder, FilesOfOneNameInOneFolderShowTheirExtensions) {
    kel_test::TempDir dir;
    for (const char* f : {"cut.json", "cut.pch2", "Lead.pch2", "lead.json", "pad.json",
                          "old/cut.json", "old/pad.pch2"})
        touch(dir.path() / f);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"", "cut.json"}, {"", "cut.pch2"}, {"", "lead.json"}, {"", "Lead.pch2"},
        {"", "pad"},      {"old", "cut"},   {"old", "pad"},
    };
    EXPECT_EQ(rows(dir.path()), want);
}
