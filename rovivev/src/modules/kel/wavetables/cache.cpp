/*
 * Loads user table files into shared banks and remembers the outcome by name and stamp. user_bank
 * finds the path, takes the stamp, then under the cache's lock returns a matching entry or calls
 * load and stores its result. Entries hold banks weakly, so a bank lives as long as something
 * outside the cache uses it.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include "modules/kel/file_cache.hpp"
#include "modules/kel/files.hpp"
#include "modules/kel/poison.hpp"
#include "modules/kel/stamp.hpp"
#include "rovivev/modules/kel/wav.hpp"

#include <mutex>
#include <stdexcept>

namespace rovivev::modules::kel::wavetables {

namespace {

// Missing (no state), or the file's size with its time when the system gives one.
using Stamp = std::optional<FileState>;

using Cache = FileCache<Bank, Stamp>;

Cache& the_cache() {
    static Cache cache;
    return cache;
}

// A name that gives no path counts the same as a missing file.
Stamp stamp_of(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return std::nullopt;
    return file_state(*path);
}

std::string quoted(std::string_view name, std::string_view rest) {
    return "'" + std::string(name) + "'" + std::string(rest);
}

Result<std::shared_ptr<const Bank>, std::string>
load(std::string_view name, const std::filesystem::path& path, const Stamp& stamp) {
    if (!stamp)
        return fail(quoted(name, " is not in the modules folder"));
    try {
        auto bytes = files::read_whole(path);
        if (!bytes)
            return fail(quoted(name, ": " + bytes.error()));
        auto frames = wav::frames(*bytes);
        if (!frames)
            return fail(quoted(name, ": " + frames.error()));
        std::vector<Source> sources;
        sources.reserve(frames->size());
        for (const auto& frame : *frames)
            sources.push_back(Cycle{std::vector<double>(frame.begin(), frame.end())});
        // The sources hold their own copies as doubles, so the frames can go before Bank allocates
        // its tables.
        frames->clear();
        // With true the frames keep their loudness relative to each other.
        return std::shared_ptr<const Bank>(std::make_shared<Bank>(sources, true));
    } catch (const std::bad_alloc&) {
        return fail(quoted(name, ": not enough memory to load it"));
    } catch (const std::length_error&) {
        return fail(quoted(name, ": not enough memory to load it"));
    }
}

} // namespace

Result<std::shared_ptr<const Bank>, std::string> user_bank(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return fail(path.error());
    // Taken before the file is read: if the file changes in between, the entry carries the old
    // stamp, no longer matches, and the next call loads again.
    const Stamp stamp = file_state(*path);

    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return fail(std::string("the tables can't be read now"));
    // Declared after hold, so it is destroyed while the lock is still held.
    PoisonOnUnwind guard(cache.poisoned);

    cache.drop_dead();
    for (const Cache::Entry& c : cache.entries) {
        if (c.name != name || c.stamp != stamp)
            continue;
        // A remembered failure is returned without reading the file again while the stamp stays
        // the same.
        if (const auto* message = c.message())
            return fail(*message);
        if (auto bank = c.item()->lock())
            return bank;
        // The bank has expired, so the file is loaded anew.
        break;
    }

    // One file is read under the lock; the samples cache, which may read whole
    // folders, lets go of it while it loads.
    auto result = load(name, *path, stamp);
    cache.store(name, stamp, result);
    return result;
}

std::vector<std::string> changed_tables(std::uint64_t& heard) {
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return {};
    PoisonOnUnwind guard(cache.poisoned);
    return cache.changed(stamp_of, heard);
}

std::uint64_t table_change_count() {
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    return cache.count;
}

} // namespace rovivev::modules::kel::wavetables
