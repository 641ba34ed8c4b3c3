#pragma once

// Finding module kinds by typed words: everything the add-module menu offers
// (other makers' compiled modules, Faust scripts, the 15 groups with the
// composite definitions on offer), ranked by the query.

#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/search/query.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

struct Found {
    Offer offer;
    std::string title;
    std::string detail;
};

// Extra words a kind is found under; empty for most kinds.
std::string_view search_words(std::string_view kind);

std::vector<Found> search_modules(const search::Query& query,
                                  std::span<const rovivev::composite::CompositeDef> offered);

} // namespace kelplugin::editor::patch
