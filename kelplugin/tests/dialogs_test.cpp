/*
 * Checks the file choosers and the opener by putting shell scripts named zenity, kdialog and
 * xdg-open on a private search path. A script appends its name, arguments and open descriptors to
 * a record file, which the tests read back to see what was started and how. One test runs a table
 * of desktops, comparing the command line and the picked path with the expected ones. Another ends
 * a dialog's owner while its dialog is still open. The opener returns without waiting for its
 * program, so those tests poll the record before they read it.
 */
#include "kel_testing/wait.hpp"
#include "kelplugin/dialogs.hpp"
#include "kelplugin/opener.hpp"

#include "kel_testing/stand_in_dialog.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelplugin {
namespace {

namespace fs = std::filesystem;
using kel_test::ScopedEnv;
using kel_test::TempDir;

struct StandIn {
    // Goes between single quotes in the script, so it must hold no single quote itself; a newline
    // in it is printed as it stands.
    std::string answer;
    int status = 0;
};

// Stand-in programs on a private search path. Each records its arguments and
// the targets of its open descriptors, prints its answer and exits.
struct Desktop {
    // Declared first because the paths below are built from it; it is therefore destroyed last,
    // after the search path object.
    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path record = dir.path() / "record";
    fs::path marker = dir.path() / "marker";
    // The search path is this one folder, so a real chooser on the machine can't be found. That is
    // also why the script calls readlink by its full path.
    ScopedEnv path{"PATH", bin.string()};
    int leaked = -1;

    Desktop() {
        fs::create_directories(bin);
        // A descriptor the process holds open without close-on-exec.
        leaked = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    }
    ~Desktop() { ::close(leaked); }

    // The script writes its record before it prints the answer, so a caller that has read the
    // answer finds the record complete. $$ stays the script's own process id inside the command
    // substitution, so the descriptors listed are the ones it inherited or opened itself, not
    // those of readlink.
    void program(const std::string& name, const StandIn& s) {
        fs::path p = bin / name;
        std::string script = "#!/bin/sh\n{ echo \"program=" + name +
                             "\"; for a in \"$@\"; do echo \"arg=$a\"; done; "
                             "for f in /proc/$$/fd/*; do echo \"fd=$(/usr/bin/readlink \"$f\")\"; "
                             "done; } >> '" +
                             record.string() + "'\nprintf '%s' '" + s.answer + "'\nexit " +
                             std::to_string(s.status) + "\n";
        ASSERT_TRUE(write_text(p, script));
        // A script without the execute bit could not be started from the search path.
        fs::permissions(p, fs::perms::owner_all);
    }

    // Returns what follows the prefix, so "arg=--title" gives "--title" for the prefix "arg=". A
    // record that was not written reads as no lines, which is how a case where nothing ran is
    // checked.
    std::vector<std::string> lines(const char* prefix) const {
        std::vector<std::string> out;
        std::istringstream in(read_file(record).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(std::string_view(prefix).size()));
        return out;
    }

    // Waits for a program started without waiting to have written its record.
    bool recorded() const {
        // The script writes its arguments before the first "fd=" line, so once that line is there
        // the arguments can be compared.
        return kel_testing::wait_until(
            [&] { return read_file(record).value_or("").find("fd=") != std::string::npos; });
    }
};

struct DialogCase {
    const char* name;
    // A chooser without a value is not installed for the case.
    std::optional<StandIn> zenity;
    std::optional<StandIn> kdialog;
    std::function<dialogs::Picked(dialogs::Owner& owner, const fs::path& existing)> call;
    std::optional<fs::path> want;
    std::vector<std::string> argv; // of the program that ran; {} when none
};

TEST(Dialogs, TableOfDesktops) {
    // The answer ends in a newline, as a chooser prints it, while the wanted path has none: the
    // job must strip it.
    const StandIn chose{"/home/u/a.json\n", 0};
    auto load = [](dialogs::Owner& o, const fs::path& start) {
        return dialogs::load_patch_job(o, start);
    };
    // START in an expected argument stands for the case's temporary folder. The exit status
    // outranks the answer: "/x" with status 5 picks nothing, and so does a lone newline with
    // status 0.
    const DialogCase cases[] = {
        {"zenity picks a patch",
         chose,
         std::nullopt,
         load,
         "/home/u/a.json",
         {"zenity", "--file-selection", "--title=Load a patch", "--filename=START/",
          "--file-filter=Patches | *.pch2 *.json"}},
        {"zenity is preferred",
         chose,
         StandIn{"/other", 0},
         load,
         "/home/u/a.json",
         {"zenity", "--file-selection", "--title=Load a patch", "--filename=START/",
          "--file-filter=Patches | *.pch2 *.json"}},
        {"cancelled",
         StandIn{"", 1},
         std::nullopt,
         load,
         std::nullopt,
         {"zenity", "--file-selection", "--title=Load a patch", "--filename=START/",
          "--file-filter=Patches | *.pch2 *.json"}},
        {"failed with an answer",
         StandIn{"/x", 5},
         std::nullopt,
         load,
         std::nullopt,
         {"zenity", "--file-selection", "--title=Load a patch", "--filename=START/",
          "--file-filter=Patches | *.pch2 *.json"}},
        {"empty answer",
         StandIn{"\n", 0},
         std::nullopt,
         load,
         std::nullopt,
         {"zenity", "--file-selection", "--title=Load a patch", "--filename=START/",
          "--file-filter=Patches | *.pch2 *.json"}},
        {"kdialog picks a patch",
         std::nullopt,
         StandIn{"/k/b.pch2\n", 0},
         [](dialogs::Owner& o, const fs::path&) {
             // kdialog takes the start folder by position, so without one an empty argument must
             // hold its place before the filter.
             return dialogs::load_patch_job(o, std::nullopt);
         },
         "/k/b.pch2",
         {"kdialog", "--title", "Load a patch", "--getopenfilename", "",
          "Patches (*.pch2 *.json)"}},
        {"kdialog picks a folder of patches",
         std::nullopt,
         StandIn{"/k/dir\n", 0},
         [](dialogs::Owner& o, const fs::path& start) {
             return dialogs::patch_folder_job(o, start);
         },
         "/k/dir",
         {"kdialog", "--title", "Choose a folder of patches", "--getexistingdirectory", "START"}},
        {"modules folder from an existing start",
         StandIn{"/m\n", 0},
         std::nullopt,
         [](dialogs::Owner& o, const fs::path& start) {
             // The trailing slash in the expected argument makes zenity start inside the folder
             // instead of selecting it in its parent.
             return dialogs::folder_job(o, "Choose the folder for your modules", start);
         },
         "/m",
         {"zenity", "--file-selection", "--directory", "--title=Choose the folder for your modules",
          "--filename=START/"}},
        {"a deleted start folder is left out",
         StandIn{"/s\n", 0},
         std::nullopt,
         [](dialogs::Owner& o, const fs::path& start) {
             // "gone" is not created, so the expected command line has no --filename at all.
             return dialogs::folder_job(o, "Choose the folder of your samples", start / "gone");
         },
         "/s",
         {"zenity", "--file-selection", "--directory",
          "--title=Choose the folder of your samples"}},
        {"no chooser at all", std::nullopt, std::nullopt, load, std::nullopt, {}},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh desktop for the case, because the record is appended to and programs installed
        // for one case must not be found by the next.
        Desktop d;
        if (c.zenity)
            d.program("zenity", *c.zenity);
        if (c.kdialog)
            d.program("kdialog", *c.kdialog);
        fs::path start = d.dir.path();
        dialogs::Owner owner;
        const dialogs::Picked picked = c.call(owner, start);
        std::vector<std::string> argv;
        for (std::string a : c.argv) {
            // "--filename=START/" becomes the temporary folder with a slash after it; 5 is the
            // length of START.
            if (auto p = a.find("START"); p != std::string::npos)
                a.replace(p, 5, start.string());
            argv.push_back(a);
        }
        // Which stand-in ran, and with what, before what came of it.
        if (argv.empty()) {
            EXPECT_TRUE(d.lines("program=").empty());
        } else {
            // Comparing the whole list also proves that a single program ran: after zenity is
            // cancelled, kdialog must not be tried.
            ASSERT_EQ(d.lines("program="), std::vector<std::string>{argv[0]});
            EXPECT_EQ(d.lines("arg="), std::vector<std::string>(argv.begin() + 1, argv.end()));
            for (const std::string& target : d.lines("fd="))
                EXPECT_NE(target, d.marker.string());
        }
        // A dialog that could not start is told apart from a cancel.
        EXPECT_EQ(picked, (dialogs::Picked{c.want, !c.argv.empty()}));
    }
}

// A dialog left open when its owner ends: it and what it started end, and
// the answer it had printed is dropped; the owner starts no dialog after.
TEST(Dialogs, EndingTheOwnerEndsItsDialogAndDropsTheAnswer) {
    Desktop d;
    const kel_testing::StandInDialog waiting{d.dir.path() / "waiting"};
    waiting.install(d.bin, "zenity");
    // Shared with the thread, which may outlive the test body when an assertion returns early.
    auto owner = std::make_shared<dialogs::Owner>();
    struct Answer {
        std::mutex lock;
        std::optional<dialogs::Picked> picked;
    };
    auto answer = std::make_shared<Answer>();
    // Detached because an early return would destroy a joinable thread, and that terminates the
    // process.
    std::thread([owner, answer] {
        dialogs::Picked picked = dialogs::load_patch_job(*owner, std::nullopt);
        // Taken after the blocking call, so the polling below can get the lock while the dialog is
        // open.
        std::lock_guard guard(answer->lock);
        answer->picked = std::move(picked);
    }).detach();
    ASSERT_TRUE(kel_testing::wait_until([&] { return waiting.dialog().has_value(); }));
    const pid_t dialog = *waiting.dialog();
    const pid_t helper = *waiting.helper();
    // Shows that the dialog was alive before end(), so its ending below is the owner's doing.
    EXPECT_FALSE(kel_testing::process_ended(dialog));

    owner->end();
    EXPECT_TRUE(kel_testing::wait_until(
        [&] { return kel_testing::process_ended(dialog) && kel_testing::process_ended(helper); }));
    ASSERT_TRUE(kel_testing::wait_until([&] {
        std::lock_guard guard(answer->lock);
        return answer->picked.has_value();
    }));
    // The second value stays true: the dialog was ended, which counts as a cancel and not as a
    // failure to start.
    EXPECT_EQ(*answer->picked, (dialogs::Picked{std::nullopt, true}));

    // With the old record gone, a dialog started by the next call would show up as a new one.
    fs::remove(waiting.record / "dialog");
    EXPECT_EQ(dialogs::load_patch_job(*owner, std::nullopt), (dialogs::Picked{std::nullopt, true}));
    EXPECT_FALSE(waiting.dialog()) << "an ended owner started a dialog";
}

TEST(Opener, OpensWebPagesAndFoldersWithOneArgument) {
    Desktop d;
    d.program("xdg-open", {});
    // The space shows that the address arrives as one argument and is not split on the way.
    about::open_url("https://kelvane.com/a b");
    ASSERT_TRUE(d.recorded());
    EXPECT_EQ(d.lines("arg="), std::vector<std::string>{"https://kelvane.com/a b"});
    for (const std::string& target : d.lines("fd="))
        EXPECT_NE(target, d.marker.string());

    // The old record already holds an "fd=" line and would satisfy recorded() at once.
    fs::remove(d.record);
    // Neither level exists yet; show_folder must create both before it opens the folder.
    fs::path folder = d.dir.path() / "new" / "themes";
    settings::show_folder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(d.recorded());
    EXPECT_EQ(d.lines("arg="), std::vector<std::string>{folder.string()});
}

TEST(Opener, MissingOpenerWritesOneWarningLine) {
    Desktop d;
    ::testing::internal::CaptureStderr();
    about::open_url("https://kelvane.com");
    // This fails as well, but the expected output holds the line for the first failure alone.
    settings::show_folder(d.dir.path() / "f");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Couldn't open https://kelvane.com: No such file or directory\n");
}

} // namespace
} // namespace kelplugin
