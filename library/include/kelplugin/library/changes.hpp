#pragma once

// What one install does to the disk, step by step, so that an install that
// fails at any step can be taken back: the modules folder, the patches folder
// and the index are then as they were before it began.
//
// Each step is first recorded in a file beside the index ("<index>.journal"),
// synced to disk, and only then taken. An install that never ends (the
// program closed, killed, the power cut) leaves the record behind, and the
// next start, or the next change of the index, takes its steps back from it;
// or finishes it, when the index it was writing last is already the new one.
// Nothing is deleted or overwritten before its content has a second name that
// the record holds, and new bytes are on disk (and checked) before the file
// they replace moves.

#include "kelplugin/library/index.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::library {

// One recorded step. Paths are absolute.
struct Step {
    enum class Kind {
        made,    // the folder `path` was made
        staged,  // new bytes in the temporary file `path`, to be renamed into place
        wrote,   // `path` got bytes with the digest `sha256`; what was there
                 // before has the second name `other` (empty when nothing was)
        moved,   // the file `path` was renamed to `other` (a kept copy)
        removed, // the file `path` was renamed to `other` until the install is kept
    };
    Kind kind = Kind::made;
    fs::path path;
    fs::path other;
    std::string sha256;
    bool operator==(const Step&) const = default;
};

class Changes {
public:
    // The changes of an install that writes the index `index_file`; the
    // caller holds its IndexLock.
    explicit Changes(const fs::path& index_file);
    // Takes every step back unless the changes were kept.
    ~Changes();
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    // New bytes for `path`, on disk beside it (folders made as needed), not
    // yet in place.
    struct Staged {
        fs::path path;
        fs::path temporary;
        std::string sha256;
    };
    Result<Staged> stage(const fs::path& path, std::string_view bytes);
    // Renames staged bytes into place; what was there keeps a second name
    // until the install is kept.
    Done place(const Staged& staged);
    // stage and place: write_file with every step recorded.
    Done write(const fs::path& path, std::string_view bytes);
    // write_new, the same way.
    Result<bool> write_new(const fs::path& path, std::string_view bytes);
    // keep_mine, recording where the file goes.
    Result<fs::path> keep_mine(const fs::path& path);
    // Takes the file away if it is there (it is deleted once the install is
    // kept); a failure is ignored.
    void remove(const fs::path& path);
    // Index::write, after an index file that doesn't read was set aside.
    Done write_index(std::span<const Installed> items, const fs::path& file);

    // The install is done: what it changed stays, the second names and the
    // record go.
    void keep();

    std::span<const Step> steps() const { return steps_; }

private:
    // Adds the steps to the record on disk; on failure they are dropped again.
    Done record(std::vector<Step> more);
    // move_new with the move recorded first.
    int recorded_move(const fs::path& from, const fs::path& to);
    void undo();
    void drop_record();

    fs::path index_;
    fs::path journal_;
    std::vector<Step> steps_;
    bool recorded_ = false; // the record is on disk
};

// Where the record of the changes to `index_file` is kept.
fs::path journal_of(const fs::path& index_file);

// Gives back, or finishes, what a change of `index_file` that never ended
// left, from its record. The caller holds the index's IndexLock.
void finish_cut_short(const fs::path& index_file);
// The same for every index of the data folder whose lock is free at once;
// called before the modules folder is scanned.
void finish_installs();

// Called after each recorded step reaches the disk, and after the step itself;
// tests end the process there. None outside tests.
extern void (*after_each_step)();

} // namespace kelplugin::library
