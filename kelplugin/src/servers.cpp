/*
 * Settles which store and library addresses are used, each from an environment variable or else a
 * fallback, and turns them into short names. The library falls back on the global account's store
 * plus a fixed path, so it follows the account. A name of none stands for the default address;
 * known addresses get their listed name and others their host. The label and the file tag are both
 * built from these names.
 */
#include "kelplugin/servers.hpp"

#include "kelplugin/account.hpp"
#include "kelplugin/text.hpp"

#include <cstdint>
#include <cstdlib>

namespace kelplugin {

namespace {

// The variable's value trimmed of Unicode white space and trailing slashes,
// or none when it is unset, not UTF-8 or blank.
std::optional<std::string> address_from(const char* variable) {
    const char* raw = std::getenv(variable);
    if (raw == nullptr || !text::valid_utf8(raw))
        return std::nullopt;
    std::string v(text::trim(raw));
    if (v.empty())
        return std::nullopt;
    // Names are found by exact comparison, so a known address with a slash left at its end would
    // not match.
    while (!v.empty() && v.back() == '/')
        v.pop_back();
    return v;
}

} // namespace

namespace account {
std::string store_url() {
    if (auto v = address_from("KELVANE_STORE_URL"))
        return *v;
    return std::string(servers::default_store);
}
} // namespace account

namespace library {
std::string library_url() {
    if (auto v = address_from("KELVANE_LIBRARY_URL"))
        return *v;
    return account::Account::global()->store() + std::string(servers::library_path);
}
} // namespace library

namespace servers {

// A port stays in the result: once the scheme is gone, "box:8080/api" gives "box:8080". Without a
// slash the whole rest is returned.
std::string_view host(std::string_view address) {
    if (auto p = address.find("://"); p != std::string_view::npos)
        address.remove_prefix(p + 3);
    return address.substr(0, address.find('/'));
}

// "Zoë:1" gives "Zo--1": the two bytes of "ë" make one dash and the colon another. Different names
// can therefore share a tag.
std::string file_tag(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        auto c = static_cast<unsigned char>(name[i]);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.';
        out += keep ? static_cast<char>(c) : '-';
        // One "-" per character, however many bytes it takes.
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 1;
        i += len;
    }
    return out;
}

std::optional<std::string> store_name(std::string_view address) {
    if (address == default_store)
        return std::nullopt;
    for (const Known& k : KNOWN)
        if (address == k.store)
            return std::string(k.name);
    return std::string(host(address));
}

std::optional<std::string> library_name(std::string_view address) {
    if (address == std::string(default_store) + std::string(library_path))
        return std::nullopt;
    for (const Known& k : KNOWN) {
        // A known server without a library address of its own is matched by its store address plus
        // the usual path.
        std::string lib =
            k.library ? std::string(*k.library) : std::string(k.store) + std::string(library_path);
        if (address == lib)
            return std::string(k.name);
    }
    return std::string(host(address));
}

// The store's name wins; the library is looked at only when the store is the default one.
std::optional<std::string> label_for(std::string_view store, std::string_view library) {
    std::optional<std::string> name = store_name(store);
    if (!name)
        name = library_name(library);
    if (!name)
        return std::nullopt;
    return text::ascii_upper(*name);
}

// Worked out on the first call and kept, so later changes to the environment or account don't show
// here, though library_tag() does follow them.
const std::optional<std::string>& label() {
    static const std::optional<std::string> once =
        label_for(account::store_url(), library::library_url());
    return once;
}

std::optional<std::string> library_tag() {
    if (auto name = library_name(library::library_url()))
        return file_tag(*name);
    return std::nullopt;
}

} // namespace servers
} // namespace kelplugin
