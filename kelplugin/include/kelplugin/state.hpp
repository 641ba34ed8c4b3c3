#pragma once

// The saved-state record that travels in the host's project: the kept patch
// file, the dial positions of the playing patch and the editor window size.

#include "kelplugin/window_size.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/json/writer.hpp"
#include "rovivev/patch/patch.hpp"
#include "rovivev/result.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin {

class Engine;

// 64-bit FNV-1a; the patch hash ties saved dial positions to a patch text.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes);
std::uint64_t fnv1a(std::string_view text);

inline constexpr std::size_t play_variations = 9;
inline constexpr std::size_t play_dials = 16;
using DialRows = std::array<std::array<float, play_dials>, play_variations>;

// A patch's own dial positions, as an engine built from it starts them when
// every module its morphs move plays (each within 0 to 1, a NaN as 0).
DialRows patch_dials(const rovivev::patch::Patch& patch);

// The kept patch: the text that plays, where it came from, whether it was edited.
struct PatchFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
    bool edited = false;
    std::optional<std::string> origin; // SHA-256 of the .pch2 file it was read from

    bool operator==(const PatchFile&) const = default;
    std::string_view text() const {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

// The dial positions saved with a patch.
struct SavedPlay {
    std::uint64_t patch = 0;     // hash of the patch text they belong to
    std::uint64_t variation = 0; // active variation, from 0
    DialRows dials{};

    bool operator==(const SavedPlay&) const = default;
};

// The saved-state record.
struct Kept {
    std::optional<PatchFile> patch;
    std::optional<SavedPlay> play;
    std::optional<WindowSize> window;

    bool operator==(const Kept&) const = default;
};

// Field-by-field readers (throw json::Error) and compact writers.
PatchFile read_patch_file(rovivev::json::Reader& in);
SavedPlay read_saved_play(rovivev::json::Reader& in);
void write_patch_file(rovivev::json::Writer& out, const PatchFile& file);
void write_saved_play(rovivev::json::Writer& out, const SavedPlay& play);
// A saved window size, [width, height], already bounded (`bounded_window`).
WindowSize read_window_size(rovivev::json::Reader& in);

// A whole record; nothing but white space may follow it. The error is the
// reader's description with its position.
rovivev::Result<Kept, std::string> read_kept(std::string_view text);
// A zero window size is left out unless `zero_window` is set.
std::string write_kept(const Kept& kept, bool zero_window = false);

// The dial positions of the playing patch, shared without a lock: each cell is
// atomic on its own, so a reader may see values of two moments mixed.
//
// A saved record (a host's project, the program's session) that is put in
// place is numbered; every engine is stamped with the number of the last
// record in place when it took its dials. Until an engine stamped with the
// held record's number is adopted, the audio thread leaves the cells alone,
// so an engine built before the record came (the one a fresh instance builds
// while it starts) never writes its dials over the record's.
//
// A dial exists in an engine only while a module that its morphs move plays.
// An engine built before such a module arrived (a script still compiling, a
// module library not yet scanned) lacks the dial; its cell then keeps the
// position it holds, so that the engine built once the module is there takes
// it back.
struct PlayState {
    std::array<std::array<std::atomic<float>, play_dials>, play_variations> dials{};
    std::atomic<std::uint64_t> hash{0};
    std::atomic<std::uint64_t> variation{0};
    std::atomic<bool> present{false};
    // The number of the record whose engine is still to be adopted; 0 when
    // none is held.
    std::atomic<std::uint64_t> held{0};
    // The number of the last record put in place, published once its cells
    // are written.
    std::atomic<std::uint64_t> records{0};

    // Nothing when not present.
    std::optional<SavedPlay> saved() const;
    // Copies the engine's variation and the values of the dials it has; the
    // cells of dials it lacks keep theirs. Leaves the hash and `present`
    // alone. Allocates nothing.
    void write(const Engine& engine);
    // When present and the hash matches, gives the dials and the variation to
    // the engine and answers true.
    bool restore(std::uint64_t text_hash, Engine& engine) const;
    // Stores a saved play part and sets `present`.
    void store(const SavedPlay& play);

    // The stamp for an engine about to take its dials from here.
    std::uint64_t stamp() const { return records.load(); }
    // Puts a record's play part in place (none: nothing is present) and
    // holds it until an engine stamped with its number is adopted. Waits for
    // an audio thread's copy in progress, which is over within microseconds.
    void hold(const std::optional<SavedPlay>& play);
    // A newly built engine's own dials and the hash of its text become the
    // play state (no engine: nothing is present); the dials the engine lacks
    // take the patch's own positions (`own`), or 0. Unless a record came
    // since the engine was stamped: false then, and nothing changes.
    bool keep_built(std::uint64_t stamp, std::uint64_t text_hash, const Engine* engine,
                    const DialRows* own = nullptr);
    // An engine with this stamp now plays: a held record it was built for is
    // let go. Lock-free, for the audio thread.
    void adopted(std::uint64_t stamp);
    // The audio thread, each block: copies the playing engine unless a
    // record is held. Never waits.
    void follow(const Engine& engine);
    // The audio thread, when a host macro moved a dial: one that the playing
    // engine lacks keeps the position in its cell (of the engine's
    // variation), unless a record is held. Never waits.
    void moved(const Engine& engine, std::size_t dial, float value);

private:
    // Odd while the audio thread copies an engine in.
    std::atomic<std::uint64_t> copying_{0};
    // Orders the threads that put a record or a built engine in place (never
    // the audio thread).
    std::mutex order_;
};
} // namespace kelplugin
