// Where the render tool puts its WAV file: a write that fails (a full
// filesystem, a file size limit) leaves what the name held before as it was
// and no other file, and says why in the system's words; a device under the
// name is written straight, never replaced, and a link is written through;
// any name the file system takes is written, the longest too.

#include "render/wav_out.hpp"
#include "tool_run.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kel_test::read_text;
using kel_test::run_tool;
using kel_test::ToolRun;

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A good render of half a second into `folder`, then one of ten seconds
// (3.8 MB) that can't be written whole there: the shell script for both,
// which writes down what the second left in files of `dir`.
std::string story(const fs::path& dir, const std::string& prepare, const std::string& limit) {
    const fs::path folder = dir / "folder";
    const fs::path song = folder / "song.wav";
    const std::string tool =
        "KELVANE_DATA_DIR=" + quoted(dir / "data") + " " + KEL_RENDER_TOOL + " -o " + quoted(song);
    return "mkdir -p " + quoted(folder) + "\n" + prepare + "\n" + tool +
           " --seconds 0.5 >/dev/null 2>&1 || exit 78\n" + "cp " + quoted(song) + " " +
           quoted(dir / "before.wav") + "\n(" + limit + "\n" + tool +
           " --seconds 10 >/dev/null 2>" + quoted(dir / "err") + "; echo $? >" +
           quoted(dir / "status") + ")\n" + "cp " + quoted(song) + " " + quoted(dir / "after.wav") +
           "\nls -A " + quoted(folder) + " >" + quoted(dir / "listing") + "\n";
}

TEST(RenderOutput, AFailedWriteLeavesTheFileThatWasThereAndSaysWhy) {
    const struct {
        const char* what;
        const char* shell;   // what runs the story
        const char* prepare; // before the first render, in the folder ("$F")
        const char* limit;   // before the second
        const char* reason;
    } cases[] = {
        // A filesystem of 1 MiB of its own, mounted where only the story sees it.
        {"a filesystem that fills", "unshare -rm sh",
         "mount -t tmpfs -o size=1m kel \"$F\" || exit 77", "", "No space left on device"},
        // Under a file size limit of 512 KiB (dash counts 512-byte blocks, bash 1 KiB ones).
        {"a file size limit", "sh", "", "ulimit -f 1024", "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kel_test::TempDir dir;
        const std::string script =
            "F=" + quoted(dir.path() / "folder") + "\n" + story(dir.path(), c.prepare, c.limit);
        std::ofstream(dir.path() / "story.sh") << script;
        const int raw =
            std::system((std::string(c.shell) + " " + quoted(dir.path() / "story.sh")).c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (status == 77) {
            std::cout << "skipped: no filesystem of its own can be mounted here\n";
            continue;
        }
        ASSERT_EQ(status, 0) << "the first render failed";
        const std::string err = read_text(dir.path() / "err");
        EXPECT_EQ(read_text(dir.path() / "status"), "1\n") << err;
        EXPECT_NE(err.find("kel_render: '" + (dir.path() / "folder" / "song.wav").string() +
                           "' isn't written: cannot write the file: " + c.reason),
                  std::string::npos)
            << err;
        const std::string before = read_text(dir.path() / "before.wav");
        EXPECT_EQ(before.size(), kel_render::wav_header_bytes + 24000u * 2u * 4u);
        EXPECT_TRUE(read_text(dir.path() / "after.wav") == before) << "the earlier file changed";
        EXPECT_EQ(read_text(dir.path() / "listing"), "song.wav\n") << "another file was left";
    }
}

TEST(RenderOutput, ADeviceIsWrittenStraightAndALinkThrough) {
    struct stat st {};
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "no /dev/full";
    const ToolRun full = run_tool("--seconds 0.1 -o /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("kel_render: '/dev/full' isn't written: No space left on device"),
              std::string::npos)
        << full.err;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full was replaced";

    const kel_test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_symlink(dir.path() / "real" / "song.wav", dir.path() / "link.wav");
    const ToolRun linked = run_tool("--seconds 0.1 -o " + quoted(dir.path() / "link.wav"));
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.wav"));
    EXPECT_EQ(fs::file_size(dir.path() / "real" / "song.wav"),
              kel_render::wav_header_bytes + 4800u * 2u * 4u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()),
              1);
}

// The file is written under another name first, beside it: a name the file
// system takes, however long, leaves room for that one too.
TEST(RenderOutput, TheLongestNamesAreWritten) {
    const kel_test::TempDir dir;
    const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    if (longest < 255)
        GTEST_SKIP() << "the temporary folder's file system takes names of " << longest
                     << " bytes at most";
    std::string accented = "x"; // and 125 characters of two bytes each
    for (int i = 0; i < 125; ++i)
        accented += "\xc3\xa9";
    const std::string names[] = {std::string(246, 'n') + ".wav", std::string(251, 'n') + ".wav",
                                 accented + ".wav"};
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes: " + name.substr(0, 3));
        const fs::path song = dir.path() / name;
        const ToolRun run = run_tool("--seconds 0.1 -o " + quoted(song));
        EXPECT_EQ(run.status, 0) << run.err;
        std::error_code none;
        EXPECT_EQ(fs::file_size(song, none), kel_render::wav_header_bytes + 4800u * 2u * 4u)
            << run.err;
        fs::remove(song, none);
        EXPECT_TRUE(fs::is_empty(dir.path())) << "another file was left";
    }
}

} // namespace
