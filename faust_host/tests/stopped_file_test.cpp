// The remembered stops of the data folder: processes that share the file
// merge their entries under its lock and lose none; an entry holds the
// file's bytes, so any change of a file brings its script back, and entries
// written before keep matching as they did; a stop that can't be kept is
// told in the log.

#include "stopped_file.hpp"
#include "stub_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/state.hpp"
#include "rovivev/modules/faust/source_hash.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace faust_host;
using faust_host::testing::in_mode;
using faust_host::testing::rooted_at;
using faust_host::testing::stub;
using faust_host::testing::TempFolder;
namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string note_of(const Host& host, std::string_view file) {
    for (const Note& n : host.notes())
        if (n.file == file)
            return n.line();
    return "(no note)";
}

// A scanner over the stand-in whose compiles end at a 1 s deadline, keeping
// its stops in `kept`.
std::unique_ptr<Host> scanner(const fs::path& kept) {
    compiler::Options how = compiler::standard();
    how.limits.deadline = std::chrono::seconds(1);
    auto host =
        std::make_unique<Host>([] { return libfaust::Faust::load(rooted_at(stub().root.path())); },
                               [](std::string_view) { return std::nullopt; }, how);
    host->keep_stopped_in(kept);
    return host;
}

} // namespace

TEST(StoppedFile, ProcessesAddingAtOnceLoseNoEntry) {
    TempFolder data;
    const fs::path file = data.path() / "faust_stopped.json";
    constexpr int processes = 4, each = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < each; ++i) {
                const std::string name = "S" + std::to_string(p) + "_" + std::to_string(i);
                failed +=
                    add_stopped(file, {kelplugin::fnv1a(name), kelplugin::fnv1a(name), name, "why"})
                        .has_value();
            }
            ::_exit(failed);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        const auto status = kel_testing::wait_for_exit(pid);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }
    EXPECT_EQ(read_stopped(file).size(), std::size_t{processes * each});
}

// What brings a stopped script back: any change of its file's bytes, but not
// a touch. An entry of an earlier version, which knew the text only, still
// keeps its script from compiling while the text is the same.
TEST(StoppedFile, AnyChangeOfTheFileCounts) {
    ASSERT_TRUE(stub().faust);
    const std::string text = "declare name \"Spin\";\n" + in_mode(10);
    struct Case {
        std::string what;
        std::string now; // the file's text at the next start
        bool compiles;
    };
    const std::vector<Case> cases = {
        {"touched", text, false},
        {"a blank line at the end", text + "\n", true},
        {"a space at the end", text + " ", true},
        {"CR LF line ends", "declare name \"Spin\";\r\n" + in_mode(10), true},
        {"the last line end taken away", text.substr(0, text.size() - 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data, t;
        const fs::path kept = data.path() / "faust_stopped.json";
        const fs::path file = t.write("Spin.dsp", text);
        {
            auto first = scanner(kept);
            first->refresh(t.path());
            first->wait_for_compiles();
            ASSERT_EQ(read_stopped(kept).size(), 1u);
            first->refresh(data.path() / "none");
        }
        t.write("Spin.dsp", c.now);
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
        auto again = scanner(kept);
        again->refresh(t.path());
        EXPECT_EQ(again->compiling(), c.compiles) << note_of(*again, "Spin.dsp");
        again->refresh(data.path() / "none");
    }

    // An entry without the bytes, as earlier versions wrote it.
    TempFolder data, t;
    const fs::path kept = data.path() / "faust_stopped.json";
    t.write("Spin.dsp", text + "\n\n");
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(rovivev::modules::faust::source_hash(text)));
    std::ofstream(kept) << "{\"stopped\": [{\"hash\": \"" << hash
                        << "\", \"name\": \"Spin\", \"note\": \"Faust didn't finish compiling "
                           "within 600 s\"}]}\n";
    ASSERT_EQ(read_stopped(kept).size(), 1u);
    auto host = scanner(kept);
    host->refresh(t.path());
    EXPECT_FALSE(host->compiling());
    EXPECT_EQ(note_of(*host, "Spin.dsp"),
              "Spin.dsp: Faust didn't finish compiling within 600 s" + std::string(try_again));
    host->refresh(data.path() / "none");
}

// Another process holds the file's lock and doesn't let go (it was stopped,
// say): the stop isn't kept, the scan isn't held up meanwhile, and the log
// says so. The same for a data folder that can't hold the file.
TEST(StoppedFile, AStopThatCantBeKeptIsLogged) {
    ASSERT_TRUE(stub().faust);
    TempFolder data, t;
    const fs::path log = data.path() / "log.txt";
    const kel_test::ScopedEnv logging("KELVANE_LOG_FILE", log.string());
    t.write("Spin.dsp", "declare name \"Spin\";\n" + in_mode(10));

    const fs::path kept = data.path() / "faust_stopped.json";
    const int held = ::open((kept.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto host = scanner(kept);
    host->refresh(t.path());
    // The scanner answers while the stop waits for the lock, which is held
    // until the end.
    const std::string stopped =
        "Spin.dsp: Faust didn't finish compiling within 1 s" + std::string(try_again);
    EXPECT_TRUE(kel_testing::wait_until([&] { return note_of(*host, "Spin.dsp") == stopped; }))
        << note_of(*host, "Spin.dsp");
    const std::string warning = "Warning: The stopped compile of Spin couldn't be kept in " +
                                kept.string() +
                                " (another process held its lock for 10 s); it "
                                "will be compiled again at the next start";
    EXPECT_TRUE(kel_testing::wait_until([&] {
        return read_text(log).find(warning) != std::string::npos;
    })) << read_text(log);
    EXPECT_TRUE(read_stopped(kept).empty());
    ::close(held);
    host->refresh(data.path() / "none");

    const fs::path nowhere = t.write("not a folder", "") / "faust_stopped.json";
    auto elsewhere = scanner(nowhere);
    elsewhere->refresh(t.path());
    elsewhere->wait_for_compiles();
    EXPECT_TRUE(kel_testing::wait_until([&] {
        return read_text(log).find("Warning: The stopped compile of Spin couldn't be kept in " +
                                   nowhere.string() + " (its lock file can't be opened: ") !=
               std::string::npos;
    })) << read_text(log);
    elsewhere->refresh(data.path() / "none");
}
