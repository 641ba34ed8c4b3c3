// Saving from the save card in the whole editor, headless, with the desktop's
// save dialog played by a stand-in program on a private search path.

#include "frame/editor_fixture.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/dialogs.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/index.hpp"
#include "save_layout.hpp"

#include "kel_testing/wait.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace gui = kelvane_ui::gui;
namespace editor = kelplugin::editor;
using kelvane_ui::testing::FrameDriver;

// Members are initialised in order: data from the base class, the two paths made from it, then
// PATH, which is in place before SetUp() builds the editor. A test writes the script with
// dialog_answers(), opens the card, clicks Save and calls finish() before it looks at any result.
class SaveFlow : public kel_test::EditorTest {
protected:
    fs::path bin = data.path() / "bin";
    // Written by the script itself, so its existence proves that the dialog was started.
    fs::path record = data.path() / "dialog-args";
    // PATH is replaced, not extended, so a dialog program installed on the machine can't be found.
    kel_test::ScopedEnv path_env{"PATH", bin.string()};

    // The folder starts empty, and without a call to dialog_answers() there is no dialog to run.
    // The factory patch gives the card a known patch to save.
    void SetUp() override {
        fs::create_directories(bin);
        make();
        ASSERT_TRUE(kelplugin::load_factory(*params, shared, host, 0));
        step();
    }
    // The dialog answers with `chosen`, or is cancelled when it is empty.
    void dialog_answers(const std::string& chosen) {
        // The script writes each argument on its own line, prints the path without a newline and
        // exits with 0, or prints nothing and exits with 1. Both paths stand in single quotes, so
        // neither may contain one. Spaces are fine, as in "Other Name".
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                   record.string() + "'\nprintf '%s' '" + chosen + "'\nexit " +
                                   (chosen.empty() ? "1" : "0") + "\n";
        ASSERT_TRUE(kelplugin::write_text(bin / "zenity", script));
        // The script needs the execute bit to be started as a program.
        fs::permissions(bin / "zenity", fs::perms::owner_all);
    }
    void open_card() {
        // The lock is held for the copy alone and is released before open_save() runs.
        const kelplugin::PatchInfo info = [&] {
            std::lock_guard guard(shared.info.lock);
            return shared.info.value;
        }();
        editor::open_save(*window, shared, info);
        step();
    }
    // Worked out afresh on each call from the card's present rectangle, so a frame must have been
    // drawn since the card last changed size.
    save_test::SaveLayout layout() const { return {window->save_panel.inner}; }
    // The pointer arrives in one frame and clicks in the next; the third frame lets the editor act
    // on the click before the test looks.
    void click(gui::Vec2 at) {
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at));
        step();
    }
    // Frames until the dialog job's report has been taken.
    void finish() {
        // A timeout is recorded but doesn't end the test, so the checks after it still run.
        EXPECT_TRUE(frames_until([&] { return !window->browser.dialog.pending(); }))
            << "the save dialog still runs";
        step();
    }
    // Gives an empty list when the dialog never ran, since the file can't be opened.
    std::vector<std::string> dialog_args() const {
        std::vector<std::string> out;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

// The card opens with the patch's own name, "PWM Lead", but the saved patch takes its name from
// the chosen file, "Other Name".
TEST_F(SaveFlow, TheChosenFileIsWrittenNamedAfterItAndKeptWithoutAnUndoStep) {
    const fs::path chosen = data.path() / "Other Name";
    dialog_answers(chosen.string());
    open_card();
    ASSERT_TRUE(window->save_panel.open);
    EXPECT_EQ(window->save_panel.name, "PWM Lead");
    click(layout().type_word("Bass"));
    // Counted after the type word is clicked, so the later comparison covers the save alone.
    const std::size_t undo_steps = window->patch_view.undo.size();
    click(layout().save(false));
    EXPECT_FALSE(window->save_panel.open);
    finish();
    ASSERT_TRUE(fs::exists(record)) << "the dialog never ran";

    ASSERT_TRUE(window->status);
    EXPECT_EQ(window->status->text, "Saved Other Name");
    EXPECT_FALSE(window->status->is_error);
    EXPECT_EQ(window->patch_view.undo.size(), undo_steps);
    const auto text = kelplugin::read_file(chosen);
    ASSERT_TRUE(text) << "no extension is added to the chosen path";
    const auto saved = rovivev::patch::Patch::from_json(*text);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Other Name");
    EXPECT_EQ(saved->type, "Bass");
    ASSERT_TRUE(saved->format);
    // The editor must now hold the new path, no edits and exactly the text that is on disk.
    const auto kept = shared.kept_file();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, chosen.string());
    EXPECT_FALSE(kept->edited);
    EXPECT_EQ(kept->text(), *text);

    const std::vector<std::string> args = dialog_args();
    EXPECT_NE(std::find(args.begin(), args.end(), "--title=Save the patch"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=PWM Lead.json"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--file-filter=Patches | *.json"), args.end());
}

TEST_F(SaveFlow, CancellingWritesNothingAndSaysNothing) {
    dialog_answers("");
    open_card();
    // Set by hand to show that a cancelled dialog drops the choice instead of leaving it for a
    // later save.
    window->pending_share = kelplugin::library::ShareChoice{"CC0-1.0", "", std::nullopt};
    click(layout().save(false));
    finish();
    ASSERT_TRUE(fs::exists(record)) << "the dialog never ran";
    EXPECT_FALSE(window->status);
    EXPECT_FALSE(window->pending_share);
    EXPECT_FALSE(window->share_job);
}

// Without any dialog program on the search path the user is told what to
// install; nothing is written and nothing is published.
TEST_F(SaveFlow, WithoutADialogProgramANoticeSaysWhatToInstall) {
    // dialog_answers() is not called, so the only folder on PATH is empty.
    open_card();
    window->pending_share = kelplugin::library::ShareChoice{"CC0-1.0", "", std::nullopt};
    click(layout().save(false));
    finish();
    ASSERT_TRUE(window->status);
    EXPECT_TRUE(window->status->is_error);
    EXPECT_EQ(window->status->text, kelplugin::dialogs::no_dialog_notice);
    EXPECT_FALSE(window->pending_share);
    EXPECT_FALSE(window->share_job);
}

// A write that stops half way (the file size limit stands in for a full disk)
// leaves the old file as it was.
TEST_F(SaveFlow, AFailedWriteLeavesTheOldFileWhole) {
    const fs::path chosen = data.path() / "Old.json";
    ASSERT_TRUE(kelplugin::write_text(chosen, "{\"old\":1}"));
    dialog_answers(chosen.string());
    open_card();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error the editor can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without privileges. The dialog's process inherits the limit too.
    small.rlim_cur = 1024; // above the dialog's record, below the patch
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    click(layout().save(false));
    finish();
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit is raised before the handler returns, and both are restored before the next
    // ASSERT, which could leave the function early and keep them for later tests.
    std::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(fs::exists(record)) << "the dialog never ran";

    ASSERT_TRUE(window->status);
    EXPECT_TRUE(window->status->is_error);
    // rfind() from position 0 can match only at the start, so this tests the prefix and leaves the
    // reason open.
    EXPECT_EQ(window->status->text.rfind("Couldn't save: ", 0), 0u) << window->status->text;
    EXPECT_EQ(kelplugin::read_file(chosen), "{\"old\":1}");
    // A leftover is recognised by "Old" in its name; the script's folder and record don't contain
    // it.
    for (const auto& e : fs::directory_iterator(data.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "Old.json" || name.find("Old") == std::string::npos)
            << "a temporary file stayed: " << name;
    }
    EXPECT_FALSE(window->share_job);
}

TEST_F(SaveFlow, PublishingHandsTheSavedFileToThePublishCard) {
    std::optional<kelplugin::library::ShareJob> seen;
    editor::share_card::ShareCard::set_publisher([&](const auto&,
                                                     const kelplugin::library::ShareJob& job,
                                                     auto&) -> editor::share_card::Answer {
        seen = job;
        kelplugin::library::SharedItem item;
        item.version = 1;
        item.item.page = "/library/patches/lead";
        return item;
    });
    const fs::path chosen = data.path() / "Lead.json";
    dialog_answers(chosen.string());
    open_card();
    window->save_panel.me = kelplugin::library::Me{"u1", "Ann", true, std::nullopt};
    step();
    click(layout().publish_box());
    step(); // the card has grown and moved
    // This position counts on the licence row, which shows once the publish box is ticked.
    click(layout().terms_box());
    click(layout().save(true));
    finish();
    // The publisher's answer comes from the share task's thread once the picture is drawn.
    const bool answered = frames_until([&] { return window->share_card.result.has_value(); });
    // Removed before the next ASSERT can return, because the publisher refers to this function's
    // variables.
    editor::share_card::ShareCard::set_publisher(nullptr);
    ASSERT_TRUE(fs::exists(record)) << "the dialog never ran";
    ASSERT_TRUE(answered);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->path, chosen);
    // No licence was clicked, so this is the one the card starts with.
    EXPECT_EQ(seen->choice.licence, "CC-BY-4.0");
    EXPECT_EQ(kelplugin::read_file(chosen), seen->text);
    EXPECT_TRUE(window->share_card.open);
    EXPECT_EQ(window->share_card.title, "Lead");
}

// The kept file is found in the local index by its path's parts, so the card
// offers a new version of the installed item; other files offer none.
TEST_F(SaveFlow, AnInstalledPatchOpensWithTheVersionTicked) {
    const auto places = kelplugin::library::Places::current();
    ASSERT_TRUE(places);
    const fs::path file = places->patch_folder / "Ann" / "Glass Pad.json";
    kelplugin::library::Installed entry;
    entry.item = "it-9";
    entry.kind = "patch";
    entry.name = "Glass Pad";
    entry.author_id = "u1";
    entry.version = 3;
    entry.path = file;
    ASSERT_TRUE(kelplugin::library::Index::write(std::span(&entry, 1), places->index_file));
    // Paths compare element by element. A doubled slash adds no element, so "Ann//Glass Pad.json"
    // matches, while "." is an element of its own and doesn't. A bare file name lacks the folders
    // and fails too.
    const struct {
        std::string kept;
        bool found;
    } cases[] = {{(places->patch_folder / "Ann" / "." / "Glass Pad.json").string(), false},
                 {places->patch_folder.string() + "/Ann//Glass Pad.json", true},
                 {file.string(), true},
                 {"Glass Pad.json", false},
                 {"Init", false}};
    for (const auto& c : cases) {
        {
            // The block ends the lock before the card is opened.
            std::unique_lock guard(shared.file.lock);
            shared.file.value = kelplugin::PatchFile{c.kept, {}, false, std::nullopt};
        }
        // The card is reopened on each pass. The last two cases follow matches, so they also show
        // that an earlier match is cleared.
        open_card();
        EXPECT_EQ(window->save_panel.installed.has_value(), c.found) << c.kept;
        EXPECT_EQ(window->save_panel.new_version, c.found) << c.kept;
        if (c.found) {
            EXPECT_EQ(window->save_panel.installed->item, "it-9");
        }
    }
}

} // namespace
