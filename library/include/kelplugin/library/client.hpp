#pragma once

// The community library's HTTP client: one per background job, blocking.
// Every request carries the sign-in token copied when the client was made (and
// only to the library of the store that issued it); redirects are never
// followed; answers are read by one status rule into the library's records.

#include "kelplugin/library/error.hpp"
#include "kelplugin/library/records.hpp"

#include "rovivev/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin::library {

inline constexpr std::string_view user_agent = "Kelvane Rivirav/1.2.0";
inline constexpr std::uint32_t per_page = 50;

struct Options {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{60'000}; // the whole request, body included
    std::size_t json_cap = std::size_t{64} << 20;
    std::size_t file_cap = std::size_t{512} << 20;
    // Once stopped (the job's owner is gone), requests and waits end as unreachable.
    std::stop_token stop;
    // Sleeps between the polls of `checked`; the default wakes early when stopped.
    std::function<void(std::chrono::milliseconds)> sleep;
};

// One part of a multipart form.
struct FormPart {
    std::string name;
    std::string data;
    std::optional<std::string> file_name;
    std::string type;
};

struct Request {
    std::string method = "GET";
    std::string path; // after the base address and one "/", with its query
    std::optional<std::string> json;
    std::vector<FormPart> form; // sent as multipart when not empty
    std::optional<std::string> bearer;
    bool file = false; // a file download: the file cap instead of the JSON cap
};

struct Reply {
    std::uint16_t status = 0;
    std::string body;
};

// What one publication sends.
struct Upload {
    std::string name;
    std::string type;
    std::string licence;
    std::string changelog;
    std::string patch;
    std::vector<std::pair<std::string, std::string>> tables;       // file name, bytes
    std::vector<std::pair<std::string, std::string>> requirements; // module kind, source hash
    std::optional<std::string> item;    // a new version of this item; none for a new item
    std::optional<std::string> picture; // PNG bytes
};

template <class T> using Result = rovivev::Result<T, Error>;

class Library {
public:
    // The client for the library in use, with the account's token when the
    // account belongs to that library's store.
    static Result<Library> current(Options options = {});
    static Result<Library> make(std::string base, std::optional<std::string> token,
                                Options options = {});

    const std::string& base() const { return base_; }
    const std::optional<std::string>& token() const { return token_; }
    bool stopped() const { return options_.stop.stop_requested(); }

    Request authorized(Request request) const;
    Result<Reply> send(const Request& request) const;
    // The status rule with T as the expected record.
    template <class T> Result<T> answer(const Request& request) const;
    Result<Package> json(const Request& request) const { return answer<Package>(request); }

    Result<Results> search_kind(std::string_view kind, std::string_view query,
                                std::uint32_t page) const;
    Result<Me> me() const;
    Result<Item> item(std::string_view id) const;
    Result<Package> package(std::string_view id, std::optional<std::uint32_t> version) const;
    // The file's bytes, checked against its digest.
    Result<std::string> file(const PackageFile& file) const;

    // The newest version numbers of items, asked 500 at a time; all or nothing.
    Result<std::vector<std::pair<std::string, std::uint32_t>>>
    latest(std::span<const std::string> ids) const;
    // Composite, Faust, compiled and bundle items matching the query, by name.
    Result<std::vector<Summary>> search_modules(std::string_view query) const;

    Result<SharedItem> share(const Upload& upload) const;
    // The item that publishes a module kind, with the account's token; none
    // when no item does.
    Result<std::optional<Summary>> module_owner(std::string_view kind) const;
    // Waits for the service's check of a version: at most 120 polls 0.5 s apart.
    rovivev::Result<void, Error> checked(std::string_view id, std::uint32_t version,
                                         std::string_view name) const;

private:
    Library(std::string base, std::optional<std::string> token, Options options)
        : base_(std::move(base)), token_(std::move(token)), options_(std::move(options)) {}
    void pause(std::chrono::milliseconds how_long) const;

    std::string base_;
    std::optional<std::string> token_;
    Options options_;
};

// The error an answer other than 200, 201 or 401 makes of its body.
Error refused(std::string_view body);
// An item id the service could have made: 1 to 64 hexadecimal digits or "-".
bool valid_id(std::string_view id);
// 64 lower-case hexadecimal digits.
bool valid_digest(std::string_view digest);
// Pairs as a form-encoded query ("a=b&c=d", a space as "+").
std::string form_encode(std::span<const std::pair<std::string, std::string>> pairs);
// One text form-encoded the same way.
std::string form_encode(std::string_view text);
// The part of a module kind after its family as one path segment: every byte
// but the unreserved ones ("A-Z a-z 0-9 - . _ ~") percent-encoded.
std::string path_segment(std::string_view text);
// Whether a library address belongs to a store (so the store's sign-in may go there).
bool belongs_to(std::string_view library, std::string_view store);
// A page of the maker's web site: the store address followed by `path`.
std::string website(std::string_view path);

// A job's progress line, shared with the panel that shows it.
struct Progress {
    std::mutex lock;
    std::string text;
};
void say(Progress& line, std::string text);

} // namespace kelplugin::library
