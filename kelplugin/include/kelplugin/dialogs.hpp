#pragma once

// The desktop's file and folder choosers ("zenity", else "kdialog"). The calls
// block until the dialog closes, so they only run as background jobs.
//
// Every chooser belongs to an owner (a card of an editor) and ends with it:
// each dialog program runs as a process group of its own, which ending its
// owner kills at once, without waiting; the thread that waits for the dialog
// reaps it, and the answer of an ended dialog is dropped.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::dialogs {

// What dialogs belong to. Ending it closes every dialog of it that is still
// open and any it starts later; their answers are dropped. Never waits, so
// the UI thread may end an owner. The threads that run its dialogs hold it
// shared.
class Owner {
public:
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    void end();
    bool ended() const;

private:
    friend struct Running;
    std::atomic<bool> ended_{false};
};

// An owner for a card to hold: it ends when the card goes.
class Owned {
public:
    Owned() = default;
    ~Owned() { owner_->end(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // For a dialog job to hold.
    std::shared_ptr<Owner> share() const { return owner_; }

private:
    std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
};

// Ends every dialog of the process, now and from now on: the program ends.
void end_all();

struct Filter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// A chooser's answer: the path chosen, none when the user cancelled. `shown`
// is false when neither zenity nor kdialog could be started: nothing was
// asked, and the user is told `no_dialog_notice` instead of a silent cancel.
struct Picked {
    std::optional<std::filesystem::path> path;
    bool shown = true;
    bool operator==(const Picked&) const = default;
};

inline constexpr const char* no_dialog_notice =
    "No file dialog could open: install zenity (or kdialog) to save, load and choose folders.";

Picked pick_folder(Owner& owner, const std::string& title,
                   const std::optional<std::filesystem::path>& start);
Picked pick_file(Owner& owner, const std::string& title, const std::vector<Filter>& filters,
                 const std::optional<std::filesystem::path>& start);
// A file to save to, suggesting the name in the start folder.
Picked pick_save(Owner& owner, const std::string& title, const std::string& suggested,
                 const std::optional<std::filesystem::path>& start,
                 const std::vector<Filter>& filters = {});

// An error message with one OK button; waits until it is closed, or until
// `stop` (asked every few milliseconds) says to end it. Does nothing when no
// dialog program can be started.
void show_error(const std::string& title, const std::string& text,
                const std::function<bool()>& stop = {});

// The background jobs of the patch browser and the settings card.
// "Load a patch": a ".pch2" or ".json" file.
Picked load_patch_job(Owner& owner, const std::optional<std::filesystem::path>& patch_folder);
// "Choose a folder of patches".
Picked patch_folder_job(Owner& owner, const std::optional<std::filesystem::path>& patch_folder);
// A modules or samples folder; the start folder counts only when it exists.
Picked folder_job(Owner& owner, const std::string& title,
                  const std::optional<std::filesystem::path>& start);

} // namespace kelplugin::dialogs
