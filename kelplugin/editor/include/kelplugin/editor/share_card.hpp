#pragma once

// The publish card's state: the running share task, its progress text and its
// answer.

#include "kelplugin/editor/library_share.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace kelplugin::editor::share_card {

using Answer = rovivev::Result<library::SharedItem, library::Error>;

// The progress text, shared with the share task's thread.
struct Progress {
    std::mutex lock;
    std::string text;
};

// The publishing job: folder of the user's patches, the job, the progress.
using Publisher = std::function<Answer(const std::optional<std::filesystem::path>&,
                                       const library::ShareJob&, Progress&)>;

struct ShareCard {
    kelvane_ui::background::PendingTask<Answer> task;
    std::string title;
    // Absent while running; the item, or the error's text.
    std::optional<std::variant<library::SharedItem, std::string>> result;
    bool open = false;
    bool new_version = false;
    std::shared_ptr<Progress> progress = std::make_shared<Progress>();

    // Publishes the job through the process's publisher.
    static Answer start(const std::optional<std::filesystem::path>& folder,
                        const library::ShareJob& job, Progress& progress);
    // Replaces the process's publisher (tests; null restores the built-in one).
    static void set_publisher(Publisher publisher);
};

} // namespace kelplugin::editor::share_card
