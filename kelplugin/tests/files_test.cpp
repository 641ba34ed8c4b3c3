// Writing a new file that never replaces one, also where the filesystem
// refuses hard links (FAT and exFAT drives): there the name used to be lost.

#include "kelplugin/editor/write_new.hpp"

#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using kelplugin::editor::LinkCall;
using kelplugin::editor::write_new_file;

namespace {

int refused(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int unsupported(const char*, const char*) {
    errno = EOPNOTSUPP;
    return -1;
}
int no_space(const char*, const char*) {
    errno = ENOSPC;
    return -1;
}

std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(WriteNew, WritesOnceAndNeverReplaces) {
    struct Case {
        const char* what;
        LinkCall link;
        bool there_before;
        bool written;
        bool exists;
    };
    const Case cases[] = {
        {"hard links refused (FAT)", &refused, false, true, false},
        {"hard links not supported", &unsupported, false, true, false},
        {"hard links", nullptr, false, true, false},
        {"hard links, name taken", nullptr, true, false, true},
        {"no hard links, name taken", &refused, true, false, true},
        {"another link failure", &no_space, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kel_test::TempDir dir;
        const fs::path target = dir.path() / "Bass.json";
        if (c.there_before)
            std::ofstream(target) << "kept";
        bool exists = true;
        const std::optional<std::string> error =
            write_new_file(target, "{\"new\":1}", exists, c.link);
        EXPECT_EQ(!error, c.written);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(text_of(target), c.there_before ? "kept" : c.written ? "{\"new\":1}" : "");
        // Nothing else is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.written || c.there_before ? 1 : 0);
    }
}
