#pragma once

// Band-limited wavetable banks: frames of one cycle each, stored at ten levels
// of band limiting, so that a reader can pick for any pitch a version of the
// cycle without partials above half the sample rate. Nine banks are built in;
// user tables are WAV files in the modules folder, loaded into a process-wide
// cache of shared banks keyed by name and file stamp.
//
// The folder and the cache are guarded by locks and are used only where a synth
// is built, by the editor and by the plug-in's worker; the audio thread reads
// banks only through the shared references its modules hold.

#include "rovivev/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovivev::modules::kel::wavetables {

inline constexpr std::size_t level_count = 10;
inline constexpr std::size_t max_partials = 512;
inline constexpr std::size_t built_in_count = 9;

// Sine partial amplitudes: entry k - 1 for partial k, each starting in sine phase.
struct Harmonics {
    std::vector<double> amplitudes;
};

// The samples of exactly one period.
struct Cycle {
    std::vector<double> samples;
};

// The description of one frame.
using Source = std::variant<Harmonics, Cycle>;

// One band-limit level: frames of `size` samples each, stored as
// s[size-1], s[0] ... s[size-1], s[0], s[1], so that a four-point read at any
// position stays inside the frame's block.
struct Level {
    std::vector<float> data;
    std::size_t size = 0;
};

// Where to read a bank: two levels and two frames with their blend weights.
struct Spot {
    std::size_t level_a = 0;
    std::size_t level_b = 0;
    float level_mix = 0.0f; // weight of level_b
    std::size_t frame_a = 0;
    std::size_t frame_b = 0;
    float frame_mix = 0.0f; // weight of frame_b
};

class Bank {
public:
    // One frame per source. `together`: all frames share one gain so that the
    // loudest one peaks at 1; otherwise each frame peaks at 1 on its own.
    Bank(std::span<const Source> sources, bool together);

    // One interpolated sample; level < 10, frame < frames, phase in [0, 1).
    float at(std::size_t level, std::size_t frame, float phase) const;
    // The sample at `phase`, blended as the spot says.
    float read(const Spot& spot, float phase) const;

    std::array<Level, level_count> levels;
    std::size_t frames = 0;
};

// In-place radix-2 complex transform; the length is a power of two. No scaling.
void fft(std::span<double> re, std::span<double> im, bool inverse);

// The levels to read for a phase increment (cycles per sample, |inc| <= 0.45).
void choose_levels(Spot& spot, float inc);
// The frames to read at table position `position` (0..1); `step` never blends.
void choose_frames(Spot& spot, float position, bool step, std::size_t frames);

// The generators of the built-in banks.
std::vector<Source> basic();
std::vector<Source> pulse();
std::vector<Source> additive();
std::vector<Source> resonant();
std::vector<Source> sync();
std::vector<Source> fm();
std::vector<Source> fold();
std::vector<Source> vowels();
std::vector<Source> bits();

// The nine built-in banks, built once on first use; lives until the process ends.
const std::array<Bank, built_in_count>& built_in();

// The user table folder (the modules folder).
void set_folder(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> folder();
// The file of a table name inside the folder; refuses names that leave it.
Result<std::filesystem::path, std::string> path_of(std::string_view name);
// The table names to offer: WAV files at the top of the folder and one level down.
std::vector<std::string> user_tables();
// The bank of a user table, shared with every other holder of the same file version.
Result<std::shared_ptr<const Bank>, std::string> user_bank(std::string_view name);
// Names of tables whose files changed since the reader last asked; like
// `samples::changed`, each reader keeps its own count `heard` (start it at
// `table_change_count()`), so that every plug-in instance hears every change.
std::vector<std::string> changed_tables(std::uint64_t& heard);
std::uint64_t table_change_count();

// One cycle of built-in bank min(index, 8) at a table position, at level 3.
void picture(std::size_t index, bool step, std::span<float> out, float position);
void picture_of(const Bank& bank, bool step, std::span<float> out, float position);

} // namespace rovivev::modules::kel::wavetables
