#pragma once

// The maker's service deployments and the short names that tell them apart.

#include <optional>
#include <string>
#include <string_view>

namespace kelplugin {

namespace account {
// The store's base address: KELVANE_STORE_URL when set, UTF-8 and not blank
// (Unicode white space trimmed, trailing "/" removed), else the default store address.
std::string store_url();
} // namespace account

namespace library {
// The community library's base address: KELVANE_LIBRARY_URL when set and not
// blank (trimmed, trailing "/" removed), else the account's store address
// followed by "/library/api/v1".
std::string library_url();
} // namespace library

namespace servers {

struct Known {
    std::string_view name;
    std::string_view store;
    std::optional<std::string_view> library;
};

// The maker's site, named in messages about the store service.
inline constexpr std::string_view site = "kelvane.com";
inline constexpr std::string_view default_store = "https://store.kelvane.com";
static_assert(default_store.ends_with(site));
inline constexpr std::string_view library_path = "/library/api/v1";

inline constexpr Known KNOWN[3] = {
    {"production", default_store, std::nullopt},
    {"staging", "http://kelvane-dev.lan:3100", "http://kelvane-dev.lan:3200/library/api/v1"},
    {"local", "http://localhost:3000", "http://127.0.0.1:3200/library/api/v1"},
};

// The host part (port included) of an address.
std::string_view host(std::string_view address);
// Every character but ASCII letters, digits, "-" and "." becomes one "-".
std::string file_tag(std::string_view name);
// The server name of a store address: none for the default store, a row's
// name for a known one, else the host part.
std::optional<std::string> store_name(std::string_view address);
// The server name of a library address; none for the default library.
std::optional<std::string> library_name(std::string_view address);
// The label shown while the system talks to anything but the default
// deployment: the store's server name, else the library's, in ASCII capitals.
std::optional<std::string> label_for(std::string_view store, std::string_view library);
// label_for the addresses in use, worked out once per process.
const std::optional<std::string>& label();
// The file tag of the library in use; none for the default library.
std::optional<std::string> library_tag();

} // namespace servers
} // namespace kelplugin
