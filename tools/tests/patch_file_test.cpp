// The render tool's patch reader: a path that does not read is named with the
// system's words, never thrown.

#include "render/patch_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(PatchFile, APathThatDoesNotReadIsNamedWithTheSystemsWords) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {folder.string(), "Is a directory"},
        {(folder / "kel-render-no-such-patch.json").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        auto loaded = kel_render::load_patch(c.path);
        ASSERT_FALSE(loaded) << c.path;
        EXPECT_EQ(loaded.error(), "cannot read '" + c.path + "': " + c.error);
    }
}

} // namespace
