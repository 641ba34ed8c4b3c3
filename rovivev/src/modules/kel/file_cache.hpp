#pragma once

// The process-wide cache of items loaded from files (sample banks, wavetable
// banks). Each entry is a name, the stamp of its file when it was read and
// either the item, held weakly, or the message of a failed load. The item
// loaded last is kept alive until a check for changed files finds it unused.
//
// The cache serves every plug-in instance of the process, and each of them
// must hear of every change of a file it plays, whichever instance looks
// first (and reloads it, so that the cache is current again). So changes are
// counted: the cache notes, per name, the stamp its files were last seen with
// and the count at which that stamp came; a reader keeps its own count of the
// changes it heard and is told the names noted after it.
//
// Every member function expects `lock` held.

#include "rovivev/result.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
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

    // The stamp a name's files were last seen with, and the count of changes
    // when it came (0: as first loaded). Kept for every name ever loaded, so
    // that a reader that asks late still hears of it.
    struct Version {
        std::string name;
        Stamp stamp;
        std::uint64_t at;
    };

    std::mutex lock;
    std::atomic<bool> poisoned{false};
    std::vector<Entry> entries; // oldest first
    std::shared_ptr<const Item> last;
    std::vector<Version> versions;
    std::uint64_t count = 0; // changes so far

    // Notes the stamp a name's files have now. Another stamp than the one seen
    // last is a change when something may still play the name's old files,
    // that is while an entry of it is left: a load that read new files before
    // any check saw them counts too, since the instances that play the old
    // ones still have to hear of it.
    void note(std::string_view name, const Stamp& stamp, bool held) {
        auto it = std::find_if(versions.begin(), versions.end(),
                               [&](const Version& v) { return v.name == name; });
        if (it == versions.end()) {
            versions.push_back(Version{std::string(name), stamp, 0});
        } else if (it->stamp != stamp) {
            it->stamp = stamp;
            if (held)
                it->at = ++count;
        }
    }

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

    // Records a load: dead entries and the name's earlier messages go, the
    // result is added and a loaded item becomes the last one.
    void store(std::string_view name, const Stamp& stamp,
               const Result<std::shared_ptr<const Item>, std::string>& result) {
        drop_dead();
        const bool held = newest(name) != nullptr;
        std::erase_if(entries, [&](const Entry& e) { return e.name == name && e.message(); });
        Entry entry{std::string(name), stamp, std::string()};
        if (result)
            entry.result = std::weak_ptr<const Item>(*result);
        else
            entry.result = result.error();
        entries.push_back(std::move(entry));
        if (result)
            last = *result;
        note(name, stamp, held);
    }

    // The names that changed since the reader's count `heard`, each once, and
    // `heard` moved on to the count now. A name changes when its files no
    // longer match any of its entries (its messages are then dropped, so that
    // the next load reads it again) or when a load found new files.
    // `stamp_now(name)` gives a name's stamp now. The last item stays kept
    // while someone else holds it or while its file is unchanged.
    template <class StampNow>
    std::vector<std::string> changed(StampNow stamp_now, std::uint64_t& heard) {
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

        std::vector<std::string> stale;
        for (const Entry& e : entries) {
            if (std::find(stale.begin(), stale.end(), e.name) != stale.end())
                continue;
            const Stamp now = stamp_now(e.name);
            const bool current = std::any_of(entries.begin(), entries.end(), [&](const Entry& o) {
                return o.name == e.name && o.stamp == now;
            });
            if (!current) {
                stale.push_back(e.name);
                note(e.name, now, true);
            }
        }
        std::erase_if(entries, [&](const Entry& e) {
            return e.message() && std::find(stale.begin(), stale.end(), e.name) != stale.end();
        });

        std::vector<std::string> names;
        for (const Version& v : versions)
            if (v.at > heard)
                names.push_back(v.name);
        heard = count;
        return names;
    }
};

} // namespace rovivev::modules::kel
