#include "kelplugin/servers.hpp"

#include <cstdint>
#include <cstdlib>

namespace kelplugin {

namespace {

// The variable's value trimmed of white space and trailing slashes, or none
// when it is unset, not UTF-8 or blank.
std::optional<std::string> address_from(const char* variable) {
    const char* raw = std::getenv(variable);
    if (raw == nullptr)
        return std::nullopt;
    std::string v(raw);
    // Only ASCII white space is trimmed byte-wise; text that is not UTF-8 is refused.
    std::size_t i = 0;
    while (i < v.size()) {
        auto c = static_cast<unsigned char>(v[i]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        if (len == 0 || i + len > v.size())
            return std::nullopt;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(v[i + k]) >> 6) != 2)
                return std::nullopt;
        i += len;
    }
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t b = 0, e = v.size();
    while (b < e && space(v[b]))
        ++b;
    while (e > b && space(v[e - 1]))
        --e;
    if (b == e)
        return std::nullopt;
    v = v.substr(b, e - b);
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
    return account::store_url() + std::string(servers::library_path);
}
} // namespace library

namespace servers {

std::string_view host(std::string_view address) {
    if (auto p = address.find("://"); p != std::string_view::npos)
        address.remove_prefix(p + 3);
    return address.substr(0, address.find('/'));
}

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

std::optional<std::string> library_name(std::string_view address) {
    if (address == std::string(default_store) + std::string(library_path))
        return std::nullopt;
    for (const Known& k : KNOWN) {
        std::string lib =
            k.library ? std::string(*k.library) : std::string(k.store) + std::string(library_path);
        if (address == lib)
            return std::string(k.name);
    }
    return std::string(host(address));
}

std::optional<std::string> library_tag() {
    if (auto name = library_name(library::library_url()))
        return file_tag(*name);
    return std::nullopt;
}

} // namespace servers
} // namespace kelplugin
