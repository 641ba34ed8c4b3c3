// Replacing a file through a fresh temporary file beside it, whatever stands
// under the names it uses (links to the user's files, pipes, leftovers of a
// crash), and writing a new file that never replaces one, also where the
// filesystem refuses hard links (FAT and exFAT drives): there the name used
// to be lost.

#include "kelplugin/files.hpp"

#include "kel_testing/planted.hpp"
#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using kelplugin::LinkCall;
using kelplugin::write_new_file;

namespace {

// These three replace the system's link call and fail as it does, with -1 and errno set. EPERM is
// what Linux reports when the filesystem has no hard links.
int refused(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int unsupported(const char*, const char*) {
    errno = EOPNOTSUPP;
    return -1;
}
// A failure that says nothing about hard link support, so it must end the write and not lead to
// another way of creating the file.
int no_space(const char*, const char*) {
    errno = ENOSPC;
    return -1;
}

// A missing file reads as an empty string. The stream follows links and would wait on a pipe, so
// look at the kind of file first where a pipe may stand.
std::string text_of(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

using kel_testing::Planted;

} // namespace

TEST(WriteNew, WritesOnceAndNeverReplaces) {
    struct Case {
        const char* what;
        // Null uses the real link call.
        LinkCall link;
        bool there_before;
        bool written;
        // True when the name was taken. After another failure both this and written are false,
        // which is how a caller tells the two apart.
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
        // Starts as true, so a successful write has to clear it.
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

TEST(WriteFile, ReplacesTheNameAndNeverFollowsOrOpensWhatIsThere) {
    // At the target itself, and at the temporary names an earlier version
    // used and a crash may have left.
    for (const char* beside : {"", ".tmp", ".tmp-1-0"})
        for (Planted p : kel_testing::every_plant) {
            SCOPED_TRACE(std::string(kel_testing::name_of(p)) + " at standalone.json" + beside);
            kel_test::TempDir dir;
            const fs::path user_file = dir.path() / "mine.txt";
            std::ofstream(user_file) << "the user's own";
            const fs::path target = dir.path() / "standalone.json";
            // With an empty suffix this is the target itself; otherwise it is a neighbour under a
            // possible temporary name.
            const fs::path planted = dir.path() / ("standalone.json" + std::string(beside));
            ASSERT_TRUE(kel_testing::plant(p, planted, user_file));
            std::string error;
            bool written = false;
            // Opening a planted pipe could wait forever for its other end, so the write runs under
            // a helper that reports a call which does not come back.
            ASSERT_TRUE(kel_testing::returns(
                [&] { written = kelplugin::write_text(target, "{\"new\":1}", &error); }, {planted}))
                << "the write waited on what was planted";
            EXPECT_TRUE(written) << error;
            // symlink_status looks at the name itself. A link to a regular file left in place
            // would pass a check that follows links.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(text_of(target), "{\"new\":1}");
            EXPECT_EQ(text_of(user_file), "the user's own");
            // A file here would mean that the write went through the dangling link.
            EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
            // Nothing but the target, the user's file and what stood beside.
            std::size_t entries = 0;
            for (const auto& e : fs::directory_iterator(dir.path())) {
                ++entries;
                // Temporary files made by the write must be gone; the planted one, which may carry
                // such a name, has to stay.
                EXPECT_FALSE(e.path().filename().string().starts_with("standalone.json.tmp-") &&
                             e.path() != planted)
                    << e.path();
            }
            // The target and the user's file make two. A plant beside the target adds a third,
            // while one at the target is replaced by it.
            EXPECT_EQ(entries, *beside != '\0' && p != Planted::nothing ? 3u : 2u);
        }
}

TEST(WriteFile, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    kel_test::TempDir dir;
    const fs::path target = dir.path() / "settings.json";
    ASSERT_TRUE(kelplugin::write_text(target, "old"));
    // A folder in the target's place cannot be replaced by a file.
    const fs::path folder = dir.path() / "taken";
    fs::create_directories(folder / "inside");
    std::string error;
    // Fails at the last step, when the new text is to take the name, so the temporary file has to
    // be removed again.
    EXPECT_FALSE(kelplugin::write_text(folder, "new", &error));
    EXPECT_NE(error.find("cannot replace the file"), std::string::npos) << error;
    // Fails earlier, as the parent folder is missing and no file can be created. error still holds
    // the first message, so the check below also shows that the new one gets through.
    EXPECT_FALSE(kelplugin::write_text(dir.path() / "no" / "such" / "x", "new", &error));
    EXPECT_NE(error.find("cannot create the file"), std::string::npos) << error;
    EXPECT_EQ(text_of(target), "old");
    // The two entries are settings.json and the folder named taken.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(WriteFile, TheModeIsKeptForPrivateFiles) {
    kel_test::TempDir dir;
    const fs::path target = dir.path() / "account.json";
    ASSERT_TRUE(kelplugin::write_text(target, "token", nullptr, 0600));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // No bit for group or others may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// A replaced file keeps its permissions, whatever the umask; a private file
// never becomes more than the owner's; a new one gets the mode less the umask.
TEST(WriteFile, TheReplacedFilesModeIsKept) {
    struct Case {
        const char* what;
        std::optional<mode_t> before;
        mode_t asked;
        mode_t umask;
        mode_t after;
    };
    // A new file gets asked less the umask: 0666 with 022 gives 0644. For the files that exist,
    // the result has the bits found in both before and asked: 0644 with 0600 gives 0600. The umask
    // takes no part there, so 0666 stays 0666 under 022.
    const Case cases[] = {
        {"a new file", std::nullopt, 0666, 022, 0644},
        {"a new private file", std::nullopt, 0600, 0, 0600},
        {"a file the user made private", 0600, 0666, 022, 0600},
        {"a file readable by the group", 0640, 0666, 022, 0640},
        {"a file open to all", 0666, 0666, 022, 0666},
        {"a private file the user opened up", 0644, 0600, 0, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kel_test::TempDir dir;
        const fs::path target = dir.path() / "standalone.json";
        if (c.before) {
            std::ofstream(target) << "old";
            // Sets the mode explicitly, because the file just created got one that depends on the
            // umask of the test run.
            ASSERT_EQ(::chmod(target.c_str(), *c.before), 0);
        }
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        const mode_t was = ::umask(c.umask);
        std::string error;
        const bool written = kelplugin::write_text(target, "new", &error, c.asked);
        ::umask(was);
        ASSERT_TRUE(written) << error;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
        EXPECT_EQ(text_of(target), "new");
    }
}

TEST(WriteNew, WhatStandsUnderTheNameIsKeptAndNeverFollowed) {
    for (Planted p : {Planted::link_to_user_file, Planted::dangling_link, Planted::fifo}) {
        SCOPED_TRACE(kel_testing::name_of(p));
        kel_test::TempDir dir;
        const fs::path user_file = dir.path() / "mine.txt";
        std::ofstream(user_file) << "the user's own";
        const fs::path target = dir.path() / "Dusk copy.json";
        ASSERT_TRUE(kel_testing::plant(p, target, user_file));
        std::optional<std::string> error;
        // Starts as false here, so the refusal has to set it.
        bool exists = false;
        ASSERT_TRUE(kel_testing::returns(
            [&] { error = kelplugin::write_new_file(target, "{}", exists); }, {target}));
        EXPECT_TRUE(error);
        EXPECT_TRUE(exists);
        // The link or pipe is still there and was not swapped for a file.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(text_of(user_file), "the user's own");
        EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
        // The planted entry and the user's file, with no temporary file beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}
