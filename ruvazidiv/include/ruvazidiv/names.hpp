#pragma once

// Splitting a native module kind into its maker and name, and comparing names
// as the same name whatever their letter case.

#include <optional>
#include <string>
#include <string_view>

namespace ruvazidiv {

// The two parts of a kind native/<maker>/<name>. Both view the kind given.
struct NativeName {
    std::string_view maker;
    std::string_view name;
    bool operator==(const NativeName&) const = default;
};

// The maker and name of a kind of the form native/<maker>/<name> (either may
// be empty), or none for any other kind.
std::optional<NativeName> split_native(std::string_view kind);

// The full Unicode lower-case form (root locale) of UTF-8 text.
std::string lower_case(std::string_view s);
// True when the full Unicode lower-case forms of the two texts are equal.
bool same_name(std::string_view a, std::string_view b);

} // namespace ruvazidiv
