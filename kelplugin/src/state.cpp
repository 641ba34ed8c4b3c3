/*
 * Reads and writes the saved state as JSON, and keeps the playing state in atomic cells shared
 * between threads. read_kept and write_kept handle the document with its patch, play and window.
 * In PlayState, follow and moved copy from the engine into the cells, hold and keep_built replace
 * them, and saved and restore read them back. The lock order_ keeps hold and keep_built apart,
 * while held and copying_ keep hold's writing apart from the copies that follow and moved make.
 */
#include "kelplugin/state.hpp"

#include "kelplugin/engine.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <thread>

namespace kelplugin {

namespace json = rovivev::json;

// FNV-1a in 64 bits: the byte is mixed in before the multiplication, and swapping the two steps
// would change the hashes that saved plays are matched by. Empty input gives the starting value.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t fnv1a(std::string_view text) {
    return fnv1a(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The callback gets a key's position in keys, so keys, the required list and the cases must change
// together. Only path and bytes must be present, as write_patch_file leaves the other two out when
// there is nothing to say.
PatchFile read_patch_file(json::Reader& in) {
    static constexpr std::string_view keys[] = {"path", "bytes", "edited", "origin"};
    static constexpr json::Shape shape{"struct PatchFile", "struct PatchFile with 4 elements", keys,
                                       json::required({0, 1})};
    PatchFile f;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            f.path = in.read_string();
            break;
        case 1:
            json::read_list(in, [&] { f.bytes.push_back(in.read_int<std::uint8_t>()); });
            break;
        case 2:
            f.edited = in.read_bool();
            break;
        case 3:
            f.origin = json::read_optional(in, [&] { return in.read_string(); });
            break;
        }
    });
    return f;
}

SavedPlay read_saved_play(json::Reader& in) {
    static constexpr std::string_view keys[] = {"patch", "variation", "dials"};
    static constexpr json::Shape shape{"struct SavedPlay", "struct SavedPlay with 3 elements", keys,
                                       json::required({0, 1, 2})};
    SavedPlay p;
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.patch = in.read_int<std::uint64_t>();
            break;
        case 1:
            p.variation = in.read_int<std::uint64_t>();
            break;
        case 2: {
            // Rows beyond 9 and numbers beyond 16 are read and dropped.
            std::size_t row = 0;
            // Both counters run on past the limits, so that surplus numbers are still consumed
            // from the text. Short lists leave the remaining cells as SavedPlay made them.
            json::read_list(in, [&] {
                std::size_t col = 0;
                json::read_list(in, [&] {
                    float v = in.read_f32();
                    if (row < play_variations && col < play_dials)
                        p.dials[row][col] = v;
                    ++col;
                });
                ++row;
            });
            break;
        }
        }
    });
    return p;
}

void write_patch_file(json::Writer& out, const PatchFile& file) {
    out.begin_object();
    out.key("path");
    out.string(file.path);
    out.key("bytes");
    out.begin_array();
    for (std::uint8_t b : file.bytes)
        out.number(b);
    out.end_array();
    if (file.edited) {
        out.key("edited");
        out.boolean(true);
    }
    if (file.origin) {
        out.key("origin");
        out.string(*file.origin);
    }
    out.end_object();
}

void write_saved_play(json::Writer& out, const SavedPlay& play) {
    out.begin_object();
    out.key("patch");
    out.number(play.patch);
    out.key("variation");
    out.number(play.variation);
    out.key("dials");
    out.begin_array();
    for (const auto& row : play.dials) {
        out.begin_array();
        for (float v : row)
            out.number(v);
        out.end_array();
    }
    out.end_array();
    out.end_object();
}

// Expects exactly two numbers, width first. The pair goes through bounded_window, so a size from a
// saved document is not taken over as it stands.
WindowSize read_window_size(json::Reader& in) {
    WindowSize w;
    json::read_fixed(in, 2, "a tuple of size 2", [&](std::size_t i) {
        (i == 0 ? w.width : w.height) = in.read_int<std::uint32_t>();
    });
    return bounded_window(w);
}

// No key is required here, so an empty object is a valid document. A failure comes back as a
// sentence made from the error and the text it occurred in.
rovivev::Result<Kept, std::string> read_kept(std::string_view text) {
    auto r = json::read_document(text, [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"patch", "play", "window"};
        static constexpr json::Shape shape{"struct Kept", "struct Kept with 3 elements", keys};
        Kept k;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                k.patch = json::read_optional(in, [&] { return read_patch_file(in); });
                break;
            case 1:
                k.play = json::read_optional(in, [&] { return read_saved_play(in); });
                break;
            case 2:
                k.window = json::read_optional(in, [&] { return read_window_size(in); });
                break;
            }
        });
        return k;
    });
    if (!r)
        return rovivev::fail(r.error().describe(text));
    return std::move(r).value();
}

// A missing patch or play is written as null, whereas a missing window leaves its key out.
std::string write_kept(const Kept& kept, bool zero_window) {
    json::Writer out(json::Layout::compact);
    out.begin_object();
    out.key("patch");
    if (kept.patch)
        write_patch_file(out, *kept.patch);
    else
        out.null();
    out.key("play");
    if (kept.play)
        write_saved_play(out, *kept.play);
    else
        out.null();
    // A window of 0 by 600 is written only when zero_window is set.
    if (kept.window && (zero_window || (kept.window->width != 0 && kept.window->height != 0))) {
        out.key("window");
        out.begin_array();
        out.number(kept.window->width);
        out.number(kept.window->height);
        out.end_array();
    }
    out.end_object();
    return out.take();
}

// Gives nothing while no play is present. The cells are read one at a time without a lock, so
// dials that move meanwhile may appear with their old or new value.
std::optional<SavedPlay> PlayState::saved() const {
    if (!present.load(std::memory_order_relaxed))
        return std::nullopt;
    SavedPlay p;
    p.patch = hash.load(std::memory_order_relaxed);
    p.variation = variation.load(std::memory_order_relaxed);
    for (std::size_t v = 0; v < play_variations; ++v)
        for (std::size_t d = 0; d < play_dials; ++d)
            p.dials[v][d] = dials[v][d].load(std::memory_order_relaxed);
    return p;
}

// Rows start at 0, so variations and dials that the patch lacks stay 0, and surplus ones are
// ignored. A stored 1.5 becomes 1 and a stored -0.2 becomes 0.
DialRows patch_dials(const rovivev::patch::Patch& patch) {
    DialRows rows{};
    for (std::size_t v = 0; v < play_variations && v < patch.variations.size(); ++v) {
        const std::vector<float>& stored = patch.variations[v].dials;
        for (std::size_t d = 0; d < play_dials && d < stored.size(); ++d)
            rows[v][d] = rovivev::numeric::clamp(stored[d], 0.0f, 1.0f); // a NaN gives 0
    }
    return rows;
}

// Touches only the dials the engine has; cells beyond them keep their value. moved and keep_built
// look after those.
void PlayState::write(const Engine& engine) {
    variation.store(engine.variation(), std::memory_order_relaxed);
    for (std::size_t v = 0; v < play_variations; ++v) {
        std::span<const float> src = engine.dials(v);
        for (std::size_t d = 0; d < play_dials && d < src.size(); ++d)
            dials[v][d].store(src[d], std::memory_order_relaxed);
    }
}

// A play belongs to one patch text: with another hash, or none present, the engine is left
// untouched and the answer is false.
bool PlayState::restore(std::uint64_t text_hash, Engine& engine) const {
    if (!present.load(std::memory_order_relaxed) ||
        hash.load(std::memory_order_relaxed) != text_hash)
        return false;
    std::array<float, play_dials> row{};
    for (std::size_t v = 0; v < play_variations; ++v) {
        for (std::size_t d = 0; d < play_dials; ++d)
            row[d] = dials[v][d].load(std::memory_order_relaxed);
        engine.set_dials(v, row);
    }
    engine.set_variation(variation.load(std::memory_order_relaxed));
    return true;
}

void PlayState::store(const SavedPlay& play) {
    hash.store(play.patch, std::memory_order_relaxed);
    variation.store(play.variation, std::memory_order_relaxed);
    for (std::size_t v = 0; v < play_variations; ++v)
        for (std::size_t d = 0; d < play_dials; ++d)
            dials[v][d].store(play.dials[v][d], std::memory_order_relaxed);
    present.store(true, std::memory_order_relaxed);
}

void PlayState::hold(const std::optional<SavedPlay>& play) {
    std::lock_guard guard(order_);
    // With records at 4 this hold becomes number 5, and a later keep_built that brings stamp 4 is
    // turned away.
    const std::uint64_t number = records.load(std::memory_order_relaxed) + 1;
    // Held first: from here on the audio thread starts no copy of its engine.
    // A copy that began before it saw the flag ends before the cells are
    // written (both sides are sequentially consistent, so one sees the other).
    held.store(number);
    // An odd count means that a copy is under way, since follow and moved add one before and one
    // after: 6, then 7 while copying, then 8.
    while (copying_.load() % 2 != 0)
        std::this_thread::yield();
    if (play)
        store(*play);
    else
        present.store(false, std::memory_order_relaxed);
    // The number goes up only after the cells are written, so whoever reads the new number also
    // finds the new cells.
    records.store(number);
}

// A stamp that differs from records means a hold has come in between; its cells win and nothing is
// written. Without an engine the state is marked as not present, which still counts as success.
bool PlayState::keep_built(std::uint64_t stamp, std::uint64_t text_hash, const Engine* engine,
                           const DialRows* own) {
    std::lock_guard guard(order_);
    if (records.load(std::memory_order_relaxed) != stamp)
        return false;
    if (engine) {
        // The order matters: own values, or 0, fill all the cells first, then write lays the
        // engine's dials over them. If the engine has 4 dials, cells 0 to 3 come from it and the
        // rest from own.
        hash.store(text_hash, std::memory_order_relaxed);
        for (std::size_t v = 0; v < play_variations; ++v)
            for (std::size_t d = 0; d < play_dials; ++d)
                dials[v][d].store(own ? (*own)[v][d] : 0.0f, std::memory_order_relaxed);
        write(*engine);
        present.store(true, std::memory_order_relaxed);
    } else {
        present.store(false, std::memory_order_relaxed);
    }
    return true;
}

// Lets the copies start again once the engine in use is at least as new as the held record. With
// held at 5, stamp 4 changes nothing and stamp 5 clears it. A failed exchange reloads h, so a
// newer hold that slips in is checked against the stamp again.
void PlayState::adopted(std::uint64_t stamp) {
    std::uint64_t h = held.load();
    while (h != 0 && h <= stamp && !held.compare_exchange_weak(h, 0)) {
    }
}

void PlayState::follow(const Engine& engine) {
    // Counted before held is read; the other way round, hold could see an even count just before
    // this copy writes.
    copying_.fetch_add(1);
    if (held.load() == 0)
        write(engine);
    // Added even when nothing was copied: an odd count left behind would keep hold waiting
    // forever.
    copying_.fetch_add(1);
}

// Keeps only the dials that the engine has no place for, as write covers the others. If the engine
// has 4 dials, a move of dial 3 returns at once and one of dial 4 is stored.
void PlayState::moved(const Engine& engine, std::size_t dial, float value) {
    const std::size_t v = engine.variation();
    if (v >= play_variations || dial >= play_dials || dial < engine.dials(v).size())
        return;
    // As the engine keeps a dial: within 0 to 1, a NaN as 0.
    const float kept = rovivev::numeric::clamp(value, 0.0f, 1.0f);
    copying_.fetch_add(1);
    if (held.load() == 0)
        dials[v][dial].store(kept, std::memory_order_relaxed);
    copying_.fetch_add(1);
}

} // namespace kelplugin
