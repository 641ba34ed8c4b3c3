#include "rovivev/modules/kel/samples.hpp"

#include "modules/kel/poison.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace rovivev::modules::kel::samples {

namespace {

struct Cached {
    std::string name;
    std::optional<Stamp> stamp;
    std::variant<std::weak_ptr<const Bank>, std::string> result;

    const std::weak_ptr<const Bank>* bank() const {
        return std::get_if<std::weak_ptr<const Bank>>(&result);
    }
    const std::string* message() const { return std::get_if<std::string>(&result); }
    bool dead() const { return bank() && bank()->expired(); }
};

struct Cache {
    std::mutex lock;
    std::atomic<bool> poisoned{false};
    std::vector<Cached> entries; // oldest first
    std::shared_ptr<const Bank> last;
};

Cache& the_cache() {
    static Cache cache;
    return cache;
}

const std::string unusable = "the samples can't be read now";

std::string quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

std::optional<Stamp> current_stamp(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return std::nullopt;
    return stamp_of(*path);
}

void drop_dead(std::vector<Cached>& entries) {
    std::erase_if(entries, [](const Cached& c) { return c.dead(); });
}

// The newest entry of a name, or null.
const Cached* newest(const std::vector<Cached>& entries, std::string_view name) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

Result<std::shared_ptr<const Bank>, std::string> load_folder(std::string_view name,
                                                             const std::filesystem::path& dir) {
    const auto files = wav_files(dir);
    if (files.empty())
        return fail(quoted(name) + " has no WAV files");
    auto bank = std::make_shared<Bank>();
    const std::size_t taken = std::min(files.size(), max_files);
    for (std::size_t i = 0; i < taken; ++i) {
        auto sample = read_sample(files[i]);
        if (sample)
            bank->samples.push_back(*std::move(sample));
        else
            bank->failures.emplace_back(files[i].filename().string(), sample.error());
    }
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
    try {
        std::error_code ec;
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
    const std::optional<Stamp> stamp = stamp_of(*path);

    Cache& cache = the_cache();
    {
        std::lock_guard hold(cache.lock);
        if (cache.poisoned)
            return fail(unusable);
        PoisonOnUnwind guard(cache.poisoned);
        drop_dead(cache.entries);
        for (const Cached& c : cache.entries) {
            if (c.name != name || c.stamp != stamp)
                continue;
            if (const auto* message = c.message())
                return fail(*message);
            if (auto live = c.bank()->lock())
                return live;
        }
    }

    // Reading and decoding run without the lock.
    auto result = load(name, *path, stamp);

    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return fail(unusable);
    PoisonOnUnwind guard(cache.poisoned);
    std::erase_if(cache.entries, [&](const Cached& c) { return c.name == name && c.message(); });
    Cached entry{std::string(name), stamp, std::string()};
    if (result)
        entry.result = std::weak_ptr<const Bank>(*result);
    else
        entry.result = result.error();
    cache.entries.push_back(std::move(entry));
    if (result)
        cache.last = *result;
    return result;
}

Result<std::shared_ptr<const Bank>, std::string> bank_if_there(std::string_view name) {
    auto result = bank(name);
    if (result)
        return result;
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return result;
    const Cached* entry = newest(cache.entries, name);
    if (entry && !entry->stamp)
        return std::shared_ptr<const Bank>();
    return result;
}

std::shared_ptr<const Bank> loaded(std::string_view name) {
    Cache& cache = the_cache();
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return nullptr;
    for (auto it = cache.entries.rbegin(); it != cache.entries.rend(); ++it)
        if (it->name == name && it->bank())
            if (auto live = it->bank()->lock())
                return live;
    return nullptr;
}

std::optional<std::string> failure(std::string_view name) {
    Cache& cache = the_cache();
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return std::nullopt;
    PoisonOnUnwind guard(cache.poisoned);
    const Cached* entry = newest(cache.entries, name);
    if (entry && entry->message())
        return *entry->message();
    return std::nullopt;
}

bool missing(std::string_view name) {
    Cache& cache = the_cache();
    std::unique_lock hold(cache.lock, std::try_to_lock);
    if (!hold || cache.poisoned)
        return false;
    const Cached* entry = newest(cache.entries, name);
    return entry && !entry->stamp;
}

std::vector<std::string> changed() {
    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return {};
    PoisonOnUnwind guard(cache.poisoned);

    if (auto last = std::move(cache.last)) {
        if (last.use_count() > 1) {
            cache.last = std::move(last);
        } else {
            auto it =
                std::find_if(cache.entries.begin(), cache.entries.end(), [&](const Cached& c) {
                    return c.bank() && !c.bank()->owner_before(last) &&
                           !last.owner_before(*c.bank());
                });
            if (it != cache.entries.end() && it->stamp == current_stamp(it->name))
                cache.last = std::move(last);
        }
    }
    drop_dead(cache.entries);

    std::vector<std::string> names;
    for (const Cached& c : cache.entries) {
        if (std::find(names.begin(), names.end(), c.name) != names.end())
            continue;
        const std::optional<Stamp> now = current_stamp(c.name);
        const bool current =
            std::any_of(cache.entries.begin(), cache.entries.end(),
                        [&](const Cached& o) { return o.name == c.name && o.stamp == now; });
        if (!current)
            names.push_back(c.name);
    }
    std::erase_if(cache.entries, [&](const Cached& c) {
        return c.message() && std::find(names.begin(), names.end(), c.name) != names.end();
    });
    return names;
}

} // namespace rovivev::modules::kel::samples
