#pragma once

// A process-wide folder path behind a reader-writer lock. Once an operation has
// failed while holding the lock, the setting is unusable: reads answer none and
// writes keep the old folder.

#include "modules/kel/files.hpp"
#include "modules/kel/poison.hpp"
#include "rovivev/result.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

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

    // `name` inside the folder (see files::confined); else the message
    // `no_folder` without a folder, or the quoted name followed by `outside`.
    Result<std::filesystem::path, std::string>
    path_of(std::string_view name, std::string_view no_folder, std::string_view outside) {
        const auto dir = get();
        if (!dir)
            return fail(std::string(no_folder));
        auto path = files::confined(*dir, name);
        if (!path)
            return fail("'" + std::string(name) + "'" + std::string(outside));
        return *std::move(path);
    }

private:
    std::shared_mutex lock_;
    std::atomic<bool> poisoned_{false};
    std::optional<std::filesystem::path> path_;
};

} // namespace rovivev::modules::kel
