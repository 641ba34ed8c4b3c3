#pragma once

// A process-wide folder path behind a reader-writer lock. Once an operation has
// failed while holding the lock, the setting is unusable: reads answer none and
// writes keep the old folder.

#include "modules/kel/poison.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace rovivev::modules::kel {

class FolderSetting {
public:
    void set(std::optional<std::filesystem::path> folder) {
        std::unique_lock hold(lock_);
        if (poisoned_)
            return;
        PoisonOnUnwind guard(poisoned_);
        path_ = std::move(folder);
    }

    std::optional<std::filesystem::path> get() {
        std::shared_lock hold(lock_);
        if (poisoned_)
            return std::nullopt;
        PoisonOnUnwind guard(poisoned_);
        return path_;
    }

private:
    std::shared_mutex lock_;
    std::atomic<bool> poisoned_{false};
    std::optional<std::filesystem::path> path_;
};

} // namespace rovivev::modules::kel
