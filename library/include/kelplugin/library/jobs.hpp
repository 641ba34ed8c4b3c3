#pragma once

// The bodies of the library panels' background jobs. Each runs on a thread of
// its own (the panels wrap them in a PendingTask), makes its own client and
// gives one result. The stop token in the options is the job's own: its owner
// requests a stop when it goes, and whatever the job is waiting for then ends
// as unreachable.

#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelplugin::library::jobs {

struct PatchSearch {
    std::string query;
    std::uint32_t page = 0;
    Result<Results> result;
};
PatchSearch patch_search(std::string query, std::uint32_t page, Options options = {});

struct ItemDetail {
    std::string id;
    Result<Item> result;
};
ItemDetail item_detail(std::string id, Options options = {});

// The newest version of the item, installed; patches go under `base` when given.
Result<fs::path> download_patch(const std::string& id, const std::string& author_id,
                                const std::optional<fs::path>& base, bool replace,
                                Options options = {});

// Works offline: the removal makes no request.
Done remove_item(const std::string& id, const std::optional<fs::path>& base);

using Newest = std::vector<std::pair<std::string, std::uint32_t>>;
Result<Newest> newest_versions(const std::vector<std::string>& ids, Options options = {});

struct ModuleSearch {
    std::string query;
    Result<std::vector<Summary>> result;
};
ModuleSearch module_search(std::string query, Options options = {});

// Installs the newest version of a module item; after a successful install
// `rescan` (by default the rescan of the module folders, and the compile of a
// Faust module's script) makes it playable.
Result<fs::path> download_module(const Summary& summary, bool replace, Options options = {},
                                 const std::function<void()>& rescan = {});

Result<Me> account_standing(Options options = {});

} // namespace kelplugin::library::jobs
