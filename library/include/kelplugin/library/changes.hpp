#pragma once

// What one install does to the disk, step by step, so that an install that
// fails at any step can be taken back: the modules folder, the patches folder
// and the index are then as they were before it began.

#include "kelplugin/library/index.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::library {

class Changes {
public:
    Changes() = default;
    // Takes every step back unless the changes were kept.
    ~Changes();
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    // write_file, remembering what was there and the folders it made.
    Done write(const fs::path& path, std::string_view bytes);
    // write_new, the same way.
    Result<bool> write_new(const fs::path& path, std::string_view bytes);
    // keep_mine, remembering where the file went.
    Result<fs::path> keep_mine(const fs::path& path);
    // Deletes the file if it is there, remembering its bytes; a failure is
    // ignored.
    void remove(const fs::path& path);
    // Index::write, after an index file that doesn't read was set aside.
    Done write_index(std::span<const Installed> items, const fs::path& file);

    // The install is done: what it changed stays.
    void keep() { steps_.clear(); }

private:
    struct Step {
        enum class Kind { wrote, moved, made_folder };
        Kind kind;
        fs::path path;
        fs::path from;                    // moved: where the file was
        std::optional<std::string> prior; // wrote: the bytes there before, none when nothing was
    };
    std::optional<Step> before_write(const fs::path& path);
    void folders_made(const std::vector<fs::path>& missing);
    void undo();

    std::vector<Step> steps_;
};

} // namespace kelplugin::library
