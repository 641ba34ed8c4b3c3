#pragma once

// Sorting module lists: names compare with their ASCII letters lowered
// (kelplugin::text::ascii_lower), byte by byte.

#include "kelplugin/text.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin::editor::patch {

// Sorts stably by a key made once of each element.
template <class T, class KeyOf> void sort_by(std::vector<T>& items, KeyOf key_of) {
    using Key = decltype(key_of(items.front()));
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(key_of(items[i]), i);
    std::sort(keys.begin(), keys.end()); // the index breaks ties: stable
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (auto& [key, i] : keys)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace kelplugin::editor::patch
