/*
 * Runs a share job through the replaceable publisher, or through publish when none is set; one
 * mutex guards the shared setting.
 */
#include "kelplugin/editor/share_card.hpp"

namespace kelplugin::editor::share_card {

namespace {

std::mutex publisher_lock;
Publisher& publisher() {
    static Publisher p;
    return p;
}

} // namespace

Answer ShareCard::start(const std::optional<std::filesystem::path>& folder,
                        const library::ShareJob& job, Progress& progress) {
    // Copied under the lock and called after its release, so a long job doesn't block
    // set_publisher.
    Publisher p;
    {
        std::lock_guard guard(publisher_lock);
        p = publisher();
    }
    if (p)
        return p(folder, job, progress);
    return publish(folder, job, progress);
}

void ShareCard::set_publisher(Publisher p) {
    std::lock_guard guard(publisher_lock);
    publisher() = std::move(p);
}

} // namespace kelplugin::editor::share_card
