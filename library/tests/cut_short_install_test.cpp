// An install that never ends — the program killed at any of its steps — leaves
// the user's files where they were, or the install finished: the next start,
// or the next install, gives back or completes what the record beside the
// index says. And nothing of the user's moves while the download runs.

#include "install_support.hpp"

#include "kelplugin/library/changes.hpp"

#include "kel_testing/wait.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <stop_token>
#include <thread>

namespace {

using namespace library_test;

const std::string moog = "process = _;\n";
const std::string moog_2 = "process = _ * 0.5;\n";
// The literal is in two pieces because `E` and `F` are hex digits and would otherwise be read as
// part of `\x7f`. The length is 1 + 15 = 16 bytes.
const std::string delay = std::string("\x7f"
                                      "ELF delay build",
                                      16);
const std::string duo = R"({"name":"Duo","modules":[{"kind":"kel/VCO","id":1}],"cables":[]})";

// Gives names only, for the failure message. A folder is the entry whose content is `<folder>`,
// and it gets a slash.
std::string listed(const std::map<std::string, std::string>& files) {
    std::string out;
    for (const auto& [name, content] : files)
        out += "  " + name + (content == "<folder>" ? "/" : "") + "\n";
    return out;
}

// In the child: the step at which it ends itself.
int kill_at = 0;
// Stays 0 in the parent, which never sets the hook, so each forked child starts counting from 0.
int steps_taken = 0;
void count_step() {
    // The first step counts as 1, so a `kill_at` of 0 never matches. SIGKILL can't be caught: no
    // handler or destructor gets to tidy up.
    if (++steps_taken == kill_at)
        ::raise(SIGKILL);
}

// `before` runs again in each fresh folder, while `package` runs once per case and may also put on
// the server what the package needs.
struct Case {
    std::string name;
    std::function<void()> before; // the user's files, and what was installed before
    std::function<std::string()> package;
};

class CutShort : public Installing {
protected:
    // Everything of one run goes into `root`.
    void use(const fs::path& root) {
        places = lib::Places::of(root / "data", root / "modules", std::nullopt, root / "patches");
        // A case's `before` finds its paths through `places`, so `use` has to run first.
        fs::create_directories(root / "data");
    }
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    void mine(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(kelplugin::write_text(path, text));
    }
    // The version changes both the table's content ("RIFFa1", "RIFFa2") and the Moog source, so an
    // update has to replace the two of them. The Delay requirement stays the same.
    std::string patch(std::uint32_t version) {
        return R"({"kind":"patch","item":"9a7c","name":"Warm Pad","author":"Ann","version":)" +
               std::to_string(version) +
               R"(,"patch":{"modules":[{"kind":"faust/Moog","id":1},{"kind":"kel/Wavetable","id":2,"file":"wt/a.wav"}]},"files":[)" +
               service.file("wt/a.wav", "table", "RIFFa" + std::to_string(version)) +
               R"(],"requires":[)" +
               faust_requirement("fa05", "Moog", version == 1 ? moog : moog_2, version) +
               R"(,{"module":"native/Acme/Delay","item":"c0de","min_version":1}]})";
    }

    // The lambdas ask for `modules()` when they run, not when the list is built, so each run
    // writes to the folder set by `use` at that time.
    std::vector<Case> cases() {
        const fs::path build = modules() / "native" / "Acme" / "Delay.so";
        return {
            {"a Faust module replacing the user's own",
             [this] { mine(modules() / "Moog.dsp", "the user's own Moog"); },
             [this] { return faust_package("fa05", "Moog", moog); }},
            {"a patch replacing the user's Faust module and build",
             [this] {
                 mine(modules() / "Moog.dsp", "the user's own Moog");
                 mine(modules() / "native" / "Acme" / "Delay.so", "the user's own build");
                 mine(modules() / "native" / "Acme" / "Delay.sig", "the user's signature");
             },
             [this] {
                 faust_package("fa05", "Moog", moog, 1);
                 compiled_package("c0de", "native/Acme/Delay", delay);
                 return patch(1);
             }},
            {"an update of an installed patch, its module and its table",
             [this] {
                 // Installs version 1 from what this case's `package` put on the server, so
                 // `package` has to have run already. The test calls it before the first `before`.
                 auto first = install(patch(1));
                 ASSERT_TRUE(first) << first.error().text();
             },
             [this] {
                 faust_package("fa05", "Moog", moog, 1);
                 faust_package("fa05", "Moog", moog_2, 2);
                 compiled_package("c0de", "native/Acme/Delay", delay);
                 return patch(2);
             }},
            {"a module replacing the user's own of that name",
             [this] {
                 // Same name, but with `kel/LFO` where the package has `kel/VCO`, so the user's
                 // file and the installed one can be told apart.
                 mine(modules() / "Duo.json",
                      R"({"name":"Duo","modules":[{"kind":"kel/LFO","id":1}],"cables":[]})");
             },
             [] {
                 return R"({"kind":"composite","item":"c0","name":"Duo","version":1,)"
                        R"("module":"composite/Duo","composite":)" +
                        duo + "}";
             }},
        };
    }
};

// For k = 1, 2, 3 and so on, a child process installs into a fresh folder and is killed after its
// k-th step; the parent then examines what is on disk. The loop ends at the first k that the
// install doesn't reach.
TEST_F(CutShort, AKillAtAnyStepIsGivenBackOrFinished) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string package = c.package();

        // The state after an undisturbed install, which serves as the reference for every killed
        // one.
        std::map<std::string, std::string> after;
        {
            kel_test::TempDir run;
            use(run.path());
            c.before();
            auto done = install(package, true);
            ASSERT_TRUE(done) << done.error().text();
            after = disk(run.path());
        }

        int given_back = 0, finished = 0;
        for (int k = 1;; ++k) {
            ASSERT_LT(k, 500) << "the install never ended";
            SCOPED_TRACE("killed at step " + std::to_string(k));
            kel_test::TempDir run;
            use(run.path());
            c.before();
            const auto before = disk(run.path());

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child has its own copy of memory but shares the disk, so its files are what the
            // parent sees. It leaves through `_exit`, because a normal return would run the
            // `TempDir` destructor and the rest of the tests in the child as well.
            if (child == 0) {
                kill_at = k;
                lib::after_each_step = &count_step;
                auto r = install(package, true);
                ::_exit(r ? 0 : 3);
            }
            // A child held up for good fails the case instead of the run.
            int status = 0;
            // `WNOHANG` makes `waitpid` return at once, which lets the wait have a time limit. A
            // child that passes it is killed and reaped before the test fails.
            if (!kel_testing::wait_until(
                    [&] { return ::waitpid(child, &status, WNOHANG) == child; },
                    std::chrono::seconds(120))) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                FAIL() << "the install never ended";
            }
            if (WIFEXITED(status)) {
                // Fewer steps than k: the whole install ran.
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(disk(run.path()), after);
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

            // Odd steps go through a program start first and even ones straight to the next
            // install, so both ways of recovering are tried all along the sequence.
            if (k % 2 == 1) {
                // The next start.
                kel_test::ScopedEnv data("KELVANE_DATA_DIR", (run.path() / "data").string());
                // Takes no folder as argument, so the environment variable set above has to lead
                // it to this run's data.
                lib::finish_installs();
                const auto now = disk(run.path());
                if (now == before)
                    ++given_back;
                else if (now == after)
                    ++finished;
                else
                    ADD_FAILURE() << "neither as before nor as after the install:\n"
                                  << listed(now) << "before:\n"
                                  << listed(before) << "after:\n"
                                  << listed(after);
            }
            // The next install, after the start or without it, ends as the whole one.
            auto again = install(package, true);
            ASSERT_TRUE(again) << again.error().text();
            EXPECT_EQ(disk(run.path()), after);
        }
        // Both counts must be above zero: the kills then fell before as well as after the point
        // from which an install is completed rather than undone.
        EXPECT_GT(given_back, 0);
        EXPECT_GT(finished, 0);
    }
}

// The download of what replaces the user's file comes first: while it waits,
// the user's own is where it was and nothing is recorded; a download that
// never comes leaves everything as it was.
TEST_F(CutShort, NothingMovesWhileTheDownloadWaits) {
    const fs::path source = modules() / "Moog.dsp";
    mine(source, "the user's own Moog");
    // Written out by hand so that the path of its one file can be given a stalled answer below.
    const std::string package =
        R"({"kind":"faust","item":"fa05","name":"Moog","version":1,"module":"faust/Moog","source_hash":")" +
        lib::faust_hash(moog) + R"(","files":[{"path":"Moog.dsp","role":"source","size":)" +
        std::to_string(moog.size()) + R"(,"sha256":")" + lib::sha256(moog) + R"("}]})";
    const std::string file_path = "files/" + lib::sha256(moog);
    service.on(file_path, kel_test::Answer::stalled());
    // Made beforehand, so that a folder created for the index wouldn't show up as a difference
    // from `before`.
    fs::create_directories(places.index_file.parent_path());
    const auto before = disk(dir.path());

    std::stop_source owner; // the window, which closes while the download waits
    lib::Options options;
    options.stop = owner.get_token();
    const auto parsed = lib::read_answer<lib::Package>(package);
    ASSERT_TRUE(parsed) << parsed.error();
    // The thread assigns this, so it may be read only after `join`.
    lib::Result<fs::path> result = rovivev::fail(lib::Error::unreadable());
    std::thread job([&] {
        result = lib::install_with(service.client(std::nullopt, options), *parsed, "author-1",
                                   places, true, keys);
    });
    // Kept in a variable and checked with EXPECT: an ASSERT that returned before `join` would
    // destroy a running thread and end the program.
    const bool asked =
        kel_testing::wait_until([&] { return !service.requests(file_path).empty(); });
    EXPECT_TRUE(asked);
    EXPECT_EQ(kelplugin::read_file(source), "the user's own Moog");
    EXPECT_EQ(disk(dir.path()), before);
    // The stop ends the stalled request, which lets the install return with an error and the
    // thread finish.
    owner.request_stop();
    job.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(disk(dir.path()), before);
}

} // namespace
