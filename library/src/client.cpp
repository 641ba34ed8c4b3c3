/*
 * Talks to the community library service: builds request paths, sends them with the account's
 * token where that is allowed, and turns replies into records or errors. Library::current picks
 * the address and token. The request methods check ids and digests before putting them into a
 * path, and most hand over to answer(), which sorts the reply by status. file() handles its reply
 * itself, because its body is raw bytes that must match a digest.
 */
#include "kelplugin/library/client.hpp"

#include "kelplugin/account.hpp"
#include "kelplugin/library/index.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/text.hpp"

#include <cstdio>

namespace kelplugin::library {

// Decides whether the account's token may go to this library: its address must be the store's own
// with the library path added, or be listed with that store among the known servers. The
// comparison is exact, character by character.
bool belongs_to(std::string_view library, std::string_view store) {
    if (library == std::string(store) + std::string(servers::library_path))
        return true;
    for (const servers::Known& k : servers::KNOWN)
        if (k.store == store && k.library && *k.library == library)
            return true;
    return false;
}

Result<Library> Library::current(Options options) {
    std::string base = library_url();
    auto account = account::Account::global();
    std::optional<std::string> token;
    // Trailing slashes would make the exact comparison below fail and the token be left out.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (belongs_to(base, account->store()))
        token = account->token();
    return make(std::move(base), std::move(token), std::move(options));
}

std::string website(std::string_view path) {
    return account::Account::global()->store() + std::string(path);
}

void say(Progress& line, std::string text) {
    std::lock_guard guard(line.lock);
    line.text = std::move(text);
}

// An answer without a message has nothing to show the user, so it counts as unreadable, like one
// that doesn't parse.
Error refused(std::string_view body) {
    auto r = read_answer<Refusal>(body);
    if (!r || r->message.empty())
        return Error::unreadable();
    return Error::refused(std::move(r->error), std::move(r->message));
}

template <class T> Result<T> Library::answer(const Request& request) const {
    auto reply = send(authorized(request));
    if (!reply)
        return rovivev::fail(reply.error());
    if (reply->status == 200 || reply->status == 201) {
        auto value = read_answer<T>(reply->body);
        // The reader's description goes to the log only; the user gets the general error.
        if (!value) {
            log_line("Warning: The library's answer didn't read: " + value.error());
            return rovivev::fail(Error::unreadable());
        }
        return std::move(value).value();
    }
    // Checked before the body is looked at, so a 401 means signed out whatever text comes with it.
    if (reply->status == 401)
        return rovivev::fail(Error::signed_out());
    return rovivev::fail(refused(reply->body));
}

// The template's body stands in this source file, so other files can link only to the record types
// instantiated here or used below.
template Result<Package> Library::answer<Package>(const Request&) const;
template Result<Version> Library::answer<Version>(const Request&) const;
template Result<SharedItem> Library::answer<SharedItem>(const Request&) const;

// Allows 1 to 64 hex digits and hyphens. With no slash, dot or question mark possible, the id fits
// into a request path without encoding.
bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
              c == '-'))
            return false;
    return true;
}

// Lowercase only, since file() compares digests as text.
bool valid_digest(std::string_view digest) {
    if (digest.size() != 64)
        return false;
    for (char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Form encoding byte by byte: "a b&é" in UTF-8 becomes "a+b%26%C3%A9". The bytes are taken as
// unsigned, because a negative char would print as more than two hex digits and not fit the
// buffer.
std::string form_encode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string form_encode(std::span<const std::pair<std::string, std::string>> pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty())
            out += '&';
        out += form_encode(k);
        out += '=';
        out += form_encode(v);
    }
    return out;
}

Result<Results> Library::search_kind(std::string_view kind, std::string_view query,
                                     std::uint32_t page) const {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"kind", std::string(kind)},
        {"page", std::to_string(page)},
        {"per_page", std::to_string(per_page)}};
    // Trimmed only when it is valid UTF-8; other bytes are sent as they are, percent-encoded. A
    // blank query leaves "q" out altogether.
    std::string_view q = text::valid_utf8(query) ? text::trim(query) : query;
    if (!q.empty())
        pairs.emplace_back("q", std::string(q));
    return answer<Results>({.path = "items?" + form_encode(pairs)});
}

// Without a token the answer is known, so no request is made.
Result<Me> Library::me() const {
    if (!token_)
        return rovivev::fail(Error::signed_out());
    return answer<Me>({.path = "me"});
}

Result<Item> Library::item(std::string_view id) const {
    if (!valid_id(id))
        return rovivev::fail(Error::unreadable());
    return answer<Item>({.path = "items/" + std::string(id)});
}

Result<Package> Library::package(std::string_view id, std::optional<std::uint32_t> version) const {
    if (!valid_id(id))
        return rovivev::fail(Error::unreadable());
    std::string segment = version ? std::to_string(*version) : "latest";
    return json({.path = "items/" + std::string(id) + "/versions/" + segment + "/package"});
}

Result<std::string> Library::file(const PackageFile& file) const {
    if (!valid_digest(file.sha256))
        return rovivev::fail(Error::unreadable());
    // Tests the size the package states, before anything is downloaded.
    if (file.size > options_.file_cap)
        return rovivev::fail(Error::unreachable());
    auto reply = send(authorized({.path = "files/" + file.sha256, .file = true}));
    if (!reply)
        return rovivev::fail(reply.error());
    if (reply->status != 200)
        return rovivev::fail(refused(reply->body));
    // The file was asked for by its digest, so bytes that hash to something else are a damaged or
    // cut-off download and are not passed on.
    if (sha256(reply->body) != file.sha256)
        return rovivev::fail(Error::incomplete(file.path));
    return std::move(reply->body);
}

} // namespace kelplugin::library
