#pragma once

// The samples folder and everything loaded from it. An entry of the folder is a
// WAV file or a folder of WAV files; a module names its entry and receives a
// shared, read-only Bank of decoded Samples. Loaded banks are cached by name with
// a stamp of their files, so that every module and voice naming an entry shares
// one copy and changed files can be found and reloaded.
//
// The folder and the cache are guarded by locks. Synth builds and the plug-in's
// worker wait for them; the editor's queries (loaded, failure, missing) only try
// the cache's lock. The audio thread never touches either: it reads Samples
// through the Bank its module holds.

#include "rovivev/modules/kel/file_time.hpp"
#include "rovivev/result.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovivev::modules::kel::samples {

inline constexpr std::size_t max_files = 128;
inline constexpr std::size_t overview_columns = 160;
inline constexpr std::size_t max_levels = 6;

// One entry the editor lists.
struct Entry {
    std::string name;        // a top-level file's name, or a folder's relative path
    std::uint64_t count = 1; // WAV files directly inside a folder, at most 128
    bool is_folder = false;
};

// One decoded file; immutable once made.
class Sample {
public:
    // From interleaved samples (1 or 2 channels, 0 counts as 1) at a rate; keeps at
    // most 600 seconds and adds half-rate levels for samples of up to 30 seconds.
    Sample(std::string name, std::vector<float> samples, unsigned channels, float rate);

    // The (left, right) value at a position in frames of level 0, read from
    // `level` (below the number of levels) with a four-point interpolation;
    // frames outside the sample count as 0. Real-time safe.
    std::pair<float, float> read(std::size_t level, double position) const;

    std::size_t level_count() const { return levels.size(); }
    std::uint64_t frames_of(std::size_t level) const { return levels[level].size() / channels; }

    std::string name;                       // the file name without its extension
    std::vector<std::vector<float>> levels; // interleaved; level k at 1/2^k of the rate
    std::array<std::pair<float, float>, overview_columns>
        overview{}; // (min, max) of the channel mean
    unsigned channels = 1;
    std::uint64_t frames = 0; // frames of level 0
    float rate = 0.0f;
};

// One samples-folder entry, shared read-only.
struct Bank {
    std::vector<Sample> samples; // 1 to 128, in natural order of their file names
    std::vector<std::pair<std::string, std::string>> failures; // (file name, message)
    std::uint64_t skipped = 0; // WAV files of a folder beyond the first 128
};

// One file of a stamp: name, size and modification time.
struct StampFile {
    std::string name;
    std::uint64_t size = 0;
    std::optional<FileTime> time;
    bool operator==(const StampFile&) const = default;
};

// The files an entry was read from; none when the entry is missing.
using Stamp = std::vector<StampFile>;

void set_folder(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> folder();

// The path of an entry name inside the folder; refuses names that leave it.
Result<std::filesystem::path, std::string> path_of(std::string_view name);

// The WAV files directly inside a folder, in natural order of their names.
std::vector<std::filesystem::path> wav_files(const std::filesystem::path& folder);

// Every entry, down to three folder levels, in natural order of names.
std::vector<Entry> list();

// Natural order: digit runs compare as numbers, other characters by their
// Unicode lower case; ties fall back to the bytes.
std::strong_ordering natural(std::string_view a, std::string_view b);

std::optional<Stamp> stamp_of(const std::filesystem::path& path);

Result<Sample, std::string> read_sample(const std::filesystem::path& path);

// The entry's bank, from the cache or freshly loaded.
Result<std::shared_ptr<const Bank>, std::string> bank(std::string_view name);

// Like `bank`, but an entry that is missing from the folder gives a null bank
// instead of a message.
Result<std::shared_ptr<const Bank>, std::string> bank_if_there(std::string_view name);

// The editor's queries: they never wait, and answer null, none or false while
// the cache is busy.
std::shared_ptr<const Bank> loaded(std::string_view name);
std::optional<std::string> failure(std::string_view name);
bool missing(std::string_view name);

// Names of entries whose files changed since the reader last asked. The cache
// serves every plug-in instance, and each hears every change whichever asks
// first: `heard` is the reader's own count of the changes it was told of
// (start it at `change_count()`), moved on by the call.
std::vector<std::string> changed(std::uint64_t& heard);
std::uint64_t change_count();

} // namespace rovivev::modules::kel::samples
