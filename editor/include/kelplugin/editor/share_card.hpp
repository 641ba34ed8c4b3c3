#pragma once

// The publish card's state: the running share task, its progress text and its
// answer.

#include "kelplugin/editor/library_share.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/library/install.hpp"
#include "kelvane_ui/pending_task.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace kelplugin::editor::share_card {

using Answer = rovivev::Result<library::SharedItem, library::Error>;

// The progress text, shared with the share task's thread.
using Progress = library::Progress;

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

// What the publish job may be given besides its input.
struct PublishOptions {
    library::Options client;
    // Makes the client; by default the library in use with the kept sign-in.
    std::function<library::Result<library::Library>(library::Options)> make_client;
    // The outside maker's factory patch digests, sorted.
    std::span<const std::string_view> clavias = library::CLAVIAS;
};

// The publish job: checks, uploads and records the saved patch.
Answer publish(const std::optional<std::filesystem::path>& folder, const library::ShareJob& job,
               Progress& progress, const PublishOptions& options = {});

} // namespace kelplugin::editor::share_card
