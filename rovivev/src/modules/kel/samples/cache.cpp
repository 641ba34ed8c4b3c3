/*
 * Loads a named file or folder into a shared Bank and remembers the outcome, good or bad, together
 * with the stamp the disk gave at that moment. bank() looks for a matching entry, loads with the
 * lock released when there is none, and then stores the result. loaded(), failure() and missing()
 * report on the newest entry without loading; they only try the lock, so a busy cache gets the
 * same answer as one that has no such entry.
 */
#include "rovivev/modules/kel/samples.hpp"

#include "modules/kel/file_cache.hpp"
#include "modules/kel/poison.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace rovivev::modules::kel::samples {

namespace {

using Cache = FileCache<Bank, std::optional<Stamp>>;

Cache& the_cache() {
    static Cache cache;
    return cache;
}

const std::string unusable = "the samples can't be read now";

std::string quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// Handed to cache.changed() as the way to stamp a name. A name that gives no path ends up like one
// whose file is gone: no stamp.
std::optional<Stamp> current_stamp(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return std::nullopt;
    return stamp_of(*path);
}

Result<std::shared_ptr<const Bank>, std::string> load_folder(std::string_view name,
                                                             const std::filesystem::path& dir) {
    const auto files = wav_files(dir);
    if (files.empty())
        return fail(quoted(name) + " has no WAV files");
    auto bank = std::make_shared<Bank>();
    // wav_files() returns natural order, so the files kept are the first ones by name; the rest
    // are not read, only counted in skipped.
    const std::size_t taken = std::min(files.size(), max_files);
    for (std::size_t i = 0; i < taken; ++i) {
        // One bad file doesn't fail the folder: of five files with two unreadable, the bank gets
        // three samples and two failures.
        auto sample = read_sample(files[i]);
        if (sample)
            bank->samples.push_back(*std::move(sample));
        else
            bank->failures.emplace_back(files[i].filename().string(), sample.error());
    }
    // There was at least one file, so with max_files above zero an empty sample list means
    // failures[0] exists.
    if (bank->samples.empty())
        return fail(quoted(name) + ": none of its files plays (" + bank->failures[0].first + ": " +
                    bank->failures[0].second + ")");
    bank->skipped = files.size() - taken;
    return std::shared_ptr<const Bank>(std::move(bank));
}

Result<std::shared_ptr<const Bank>, std::string>
load(std::string_view name, const std::filesystem::path& path, const std::optional<Stamp>& stamp) {
    if (!stamp)
        return fail(quoted(name) + " is not in the samples folder");
    // read_sample() turns its own memory failures into errors; this block covers the rest, such as
    // listing the folder or growing the bank.
    try {
        std::error_code ec;
        // An error here gives false, so the path goes on to read_sample(), which reports what is
        // wrong with it.
        if (std::filesystem::is_directory(path, ec))
            return load_folder(name, path);
        auto sample = read_sample(path);
        if (!sample)
            return fail(quoted(name) + ": " + sample.error());
        auto bank = std::make_shared<Bank>();
        bank->samples.push_back(*std::move(sample));
        return std::shared_ptr<const Bank>(std::move(bank));
    } catch (const std::bad_alloc&) {
        return fail(quoted(name) + ": not enough memory to load it");
    } catch (const std::length_error&) {
        return fail(quoted(name) + ": not enough memory to load it");
    }
}

} // namespace

Result<std::shared_ptr<const Bank>, std::string> bank(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return fail(path.error());
    // The stamp is taken before the load. If the file changes while it is being read, the result
    // is stored under the old stamp, and the next call finds no match and loads again.
    const std::optional<Stamp> stamp = stamp_of(*path);

    Cache& cache = the_cache();
    {
        std::lock_guard hold(cache.lock);
        if (cache.poisoned)
            return fail(unusable);
        PoisonOnUnwind guard(cache.poisoned);
        cache.drop_dead();
        for (const Cache::Entry& c : cache.entries) {
            // Both parts must match. Two absent stamps are equal too, so a remembered "not there"
            // can answer for a file that is still missing.
            if (c.name != name || c.stamp != stamp)
                continue;
            if (const auto* message = c.message())
                return fail(*message);
            // Entries don't keep a bank alive. Once its last user lets go, lock() gives null, the
            // search goes on and the bank is loaded anew.
            if (auto live = c.item()->lock())
                return live;
        }
    }

    // Reading and decoding run without the lock.
    auto result = load(name, *path, stamp);

    // The lock was free during the load, so poisoned must be read again, and another thread may
    // have loaded the same name in the meantime.
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return fail(unusable);
    PoisonOnUnwind guard(cache.poisoned);
    cache.store(name, stamp, result);
    return result;
}

Result<std::shared_ptr<const Bank>, std::string> bank_if_there(std::string_view name) {
    // bank() takes and releases the lock itself, so this call has to come before the lock is taken
    // below.
    auto result = bank(name);
    if (result)
        return result;
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return result;
    // An entry without a stamp means the name gave a path but nothing usable was there. That
    // becomes a success holding a null pointer, so callers must test the pointer as well as the
    // result.
    const Cache::Entry* entry = cache.newest(name);
    if (entry && !entry->stamp)
        return std::shared_ptr<const Bank>();
    return result;
}

std::shared_ptr<const Bank> loaded(std::string_view name) {
    Cache& cache = the_cache();
    // Never waits for the lock. Null can therefore mean "busy just now" as well as "not loaded".
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return nullptr;
    // Only the newest load counts: once the entry went missing or failed to
    // read, an older bank a retiring synth still holds is no longer what plays.
    const Cache::Entry* entry = cache.newest(name);
    if (!entry || !entry->item())
        return nullptr;
    return entry->item()->lock();
}

std::optional<std::string> failure(std::string_view name) {
    Cache& cache = the_cache();
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return std::nullopt;
    PoisonOnUnwind guard(cache.poisoned);
    const Cache::Entry* entry = cache.newest(name);
    if (entry && entry->message())
        return *entry->message();
    return std::nullopt;
}

bool missing(std::string_view name) {
    Cache& cache = the_cache();
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return false;
    const Cache::Entry* entry = cache.newest(name);
    return entry && !entry->stamp;
}

std::vector<std::string> changed(std::uint64_t& heard) {
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return {};
    PoisonOnUnwind guard(cache.poisoned);
    // Stamps are read from disk with the lock held, so the functions that only try the lock can
    // come away empty while this runs.
    return cache.changed(current_stamp, heard);
}

std::uint64_t change_count() {
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    // Unlike its neighbours, this answers even when the cache is poisoned.
    return cache.count;
}

} // namespace rovivev::modules::kel::samples
