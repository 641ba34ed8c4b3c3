/*
 * Asks the library which item stands for a module kind, using a path built from the two halves of
 * the kind. No such item is a successful answer with an empty optional, apart from the errors for
 * a missing sign-in, a refusal or an unreadable reply.
 */
#include "kelplugin/library/client.hpp"
#include "kelplugin/log.hpp"

namespace kelplugin::library {

// Escapes byte by byte, so a space becomes %20 and a slash %2F, which keeps the text within one
// path segment. The bytes are read as unsigned because a negative char would index outside the hex
// digits.
std::string path_segment(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

Result<std::optional<Summary>> Library::module_owner(std::string_view kind) const {
    if (!token_)
        return rovivev::fail(Error::signed_out());
    // Splits at the first slash only: "faust/a/b" gives "faust" and "a/b", sent as
    // modules/faust/a%2Fb. Without a slash the whole text is the family and the rest is empty.
    const std::size_t slash = kind.find('/');
    const std::string_view family = kind.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : kind.substr(slash + 1);
    auto reply =
        send(authorized({.path = "modules/" + std::string(family) + "/" + path_segment(rest)}));
    if (!reply)
        return rovivev::fail(reply.error());
    if (reply->status == 404)
        return std::optional<Summary>{};
    if (reply->status == 401)
        return rovivev::fail(Error::signed_out());
    if (reply->status != 200)
        return rovivev::fail(refused(reply->body));
    auto found = read_answer<Found>(reply->body);
    if (!found) {
        log_line("Warning: The library's answer didn't read: " + found.error());
        return rovivev::fail(Error::unreadable());
    }
    return std::optional<Summary>{std::move(found->item)};
}

} // namespace kelplugin::library
