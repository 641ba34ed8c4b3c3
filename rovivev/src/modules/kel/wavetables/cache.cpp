#include "rovivev/modules/kel/wavetables.hpp"

#include "modules/kel/files.hpp"
#include "modules/kel/poison.hpp"
#include "modules/kel/stamp.hpp"
#include "rovivev/modules/kel/wav.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace rovivev::modules::kel::wavetables {

namespace {

// Missing (no state), or the file's size with its time when the system gives one.
using Stamp = std::optional<FileState>;

struct Cached {
    std::string name;
    std::variant<std::weak_ptr<const Bank>, std::string> result;
    Stamp stamp;

    bool live() const {
        const auto* bank = std::get_if<std::weak_ptr<const Bank>>(&result);
        return bank && !bank->expired();
    }
    bool dead() const { return result.index() == 0 && !live(); }
    bool holds_message() const { return result.index() == 1; }
};

struct Cache {
    std::mutex lock;
    std::atomic<bool> poisoned{false};
    std::vector<Cached> entries;
    std::shared_ptr<const Bank> last;
};

Cache& the_cache() {
    static Cache cache;
    return cache;
}

Stamp stamp_of(std::string_view name) {
    auto path = path_of(name);
    if (!path)
        return std::nullopt;
    return file_state(*path);
}

void drop_dead(std::vector<Cached>& entries) {
    std::erase_if(entries, [](const Cached& c) { return c.dead(); });
}

bool same_bank(const std::weak_ptr<const Bank>& w, const std::shared_ptr<const Bank>& s) {
    return !w.owner_before(s) && !s.owner_before(w);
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
        frames->clear();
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
    const Stamp stamp = file_state(*path);

    Cache& cache = the_cache();
    std::lock_guard hold(cache.lock);
    if (cache.poisoned)
        return fail(std::string("the tables can't be read now"));
    PoisonOnUnwind guard(cache.poisoned);

    drop_dead(cache.entries);
    for (const Cached& c : cache.entries) {
        if (c.name != name || c.stamp != stamp)
            continue;
        if (const auto* message = std::get_if<std::string>(&c.result))
            return fail(*message);
        if (auto bank = std::get<0>(c.result).lock())
            return bank;
        break;
    }

    auto result = load(name, *path, stamp);
    std::erase_if(cache.entries,
                  [&](const Cached& c) { return c.name == name && c.holds_message(); });
    Cached entry{std::string(name), std::string(), stamp};
    if (result)
        entry.result = std::weak_ptr<const Bank>(*result);
    else
        entry.result = result.error();
    cache.entries.push_back(std::move(entry));
    if (result)
        cache.last = *result;
    return result;
}

std::vector<std::string> changed_tables() {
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
                    const auto* w = std::get_if<std::weak_ptr<const Bank>>(&c.result);
                    return w && same_bank(*w, last);
                });
            if (it != cache.entries.end() && it->stamp == stamp_of(it->name))
                cache.last = std::move(last);
        }
    }
    drop_dead(cache.entries);

    std::vector<std::string> changed;
    for (const Cached& c : cache.entries) {
        if (std::find(changed.begin(), changed.end(), c.name) != changed.end())
            continue;
        const Stamp now = stamp_of(c.name);
        const bool current =
            std::any_of(cache.entries.begin(), cache.entries.end(),
                        [&](const Cached& o) { return o.name == c.name && o.stamp == now; });
        if (!current)
            changed.push_back(c.name);
    }
    std::erase_if(cache.entries, [&](const Cached& c) {
        return c.holds_message() &&
               std::find(changed.begin(), changed.end(), c.name) != changed.end();
    });
    return changed;
}

} // namespace rovivev::modules::kel::wavetables
