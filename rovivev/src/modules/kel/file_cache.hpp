#pragma once

// The process-wide cache of items loaded from files (sample banks, wavetable
// banks). Each entry is a name, the stamp of its file when it was read and
// either the item, held weakly, or the message of a failed load. The item
// loaded last is kept alive until a check for changed files finds it unused.
// Every member function expects `lock` held.

#include "rovivev/result.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovivev::modules::kel {

template <class Item, class Stamp> struct FileCache {
    struct Entry {
        std::string name;
        Stamp stamp;
        std::variant<std::weak_ptr<const Item>, std::string> result;

        const std::weak_ptr<const Item>* item() const {
            return std::get_if<std::weak_ptr<const Item>>(&result);
        }
        const std::string* message() const { return std::get_if<std::string>(&result); }
        bool dead() const { return item() && item()->expired(); }
    };

    std::mutex lock;
    std::atomic<bool> poisoned{false};
    std::vector<Entry> entries; // oldest first
    std::shared_ptr<const Item> last;

    void drop_dead() {
        std::erase_if(entries, [](const Entry& e) { return e.dead(); });
    }

    // The newest entry of a name, or null.
    const Entry* newest(std::string_view name) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    // Records a load: the name's earlier messages go, the result is added and
    // a loaded item becomes the last one.
    void store(std::string_view name, const Stamp& stamp,
               const Result<std::shared_ptr<const Item>, std::string>& result) {
        std::erase_if(entries, [&](const Entry& e) { return e.name == name && e.message(); });
        Entry entry{std::string(name), stamp, std::string()};
        if (result)
            entry.result = std::weak_ptr<const Item>(*result);
        else
            entry.result = result.error();
        entries.push_back(std::move(entry));
        if (result)
            last = *result;
    }

    // The names whose files no longer match any of their entries, each once;
    // their messages are dropped so that the next load reads them again.
    // `stamp_now(name)` gives a name's stamp now. The last item stays kept
    // while someone else holds it or while its file is unchanged.
    template <class StampNow> std::vector<std::string> changed(StampNow stamp_now) {
        if (auto kept = std::move(last)) {
            if (kept.use_count() > 1) {
                last = std::move(kept);
            } else {
                auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                    return e.item() && !e.item()->owner_before(kept) &&
                           !kept.owner_before(*e.item());
                });
                if (it != entries.end() && it->stamp == stamp_now(it->name))
                    last = std::move(kept);
            }
        }
        drop_dead();

        std::vector<std::string> names;
        for (const Entry& e : entries) {
            if (std::find(names.begin(), names.end(), e.name) != names.end())
                continue;
            const Stamp now = stamp_now(e.name);
            const bool current = std::any_of(entries.begin(), entries.end(), [&](const Entry& o) {
                return o.name == e.name && o.stamp == now;
            });
            if (!current)
                names.push_back(e.name);
        }
        std::erase_if(entries, [&](const Entry& e) {
            return e.message() && std::find(names.begin(), names.end(), e.name) != names.end();
        });
        return names;
    }
};

} // namespace rovivev::modules::kel
