#pragma once

// Per-id temporary memory of typed values: a widget keeps what it needs between
// frames (a drag's start, an open flag) under its id. Values of different types
// live side by side under one id. Kept for the life of the context.

#include "kelvane_ui/gui/id.hpp"

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace kelvane_ui::gui {

class Memory {
public:
    template <class T> std::optional<T> get_temp(Id id) const {
        auto it = values_.find(Key{id, typeid(T)});
        if (it == values_.end())
            return std::nullopt;
        return std::any_cast<T>(it->second);
    }
    template <class T> void insert_temp(Id id, T value) {
        values_.insert_or_assign(Key{id, typeid(T)}, std::any(std::move(value)));
    }
    // The value under the id, inserted as `init` first when missing.
    template <class T> T& get_temp_mut_or(Id id, T init) {
        auto [it, _] = values_.try_emplace(Key{id, typeid(T)}, std::any(std::move(init)));
        return *std::any_cast<T>(&it->second);
    }
    template <class T> void remove(Id id) { values_.erase(Key{id, typeid(T)}); }
    void clear() { values_.clear(); }
    std::size_t size() const { return values_.size(); }

private:
    struct Key {
        Id id;
        std::type_index type;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return IdHash{}(k.id) ^ (k.type.hash_code() * 0x9e3779b97f4a7c15ULL);
        }
    };
    std::unordered_map<Key, std::any, KeyHash> values_;
};

} // namespace kelvane_ui::gui
