/*
 * Uploads a patch to the library and waits for a version to get through the library's check.
 * `share` turns an `Upload` into one multipart POST whose first part is the JSON made by `meta`.
 * `checked` asks for a version's status over and over, with `pause` between requests, until the
 * status is final, a request fails, a stop is asked for or the polls run out.
 */
#include "kelplugin/library/client.hpp"
#include "kelplugin/log.hpp"

#include "rovivev/json/writer.hpp"

#include <condition_variable>
#include <thread>

namespace kelplugin::library {

namespace {

// With the gap below, the pauses add up to 120 * 500 ms = 60 s; the time the requests take comes
// on top.
constexpr int polls = 120;
constexpr std::chrono::milliseconds poll_gap{500};

// The meta part: compact JSON, keys in alphabetical order.
std::string meta(const Upload& up) {
    // The calls themselves keep the alphabetical order (changelog, kind, licence, name, requires,
    // type), so a new field has to go in at its place.
    rovivev::json::Writer w(rovivev::json::Layout::compact);
    auto field = [&](std::string_view k, std::string_view v) {
        w.key(k);
        w.string(v);
    };
    w.begin_object();
    field("changelog", up.changelog);
    field("kind", "patch");
    // Only a new item sends its licence and name; a new version of an existing item leaves both
    // out.
    if (!up.item) {
        field("licence", up.licence);
        field("name", up.name);
    }
    if (!up.requirements.empty()) {
        w.key("requires");
        w.begin_array();
        for (const auto& [module, hash] : up.requirements) {
            w.begin_object();
            field("module", module);
            field("source_hash", hash);
            w.end_object();
        }
        w.end_array();
    }
    field("type", up.type);
    w.end_object();
    return w.take();
}

} // namespace

// A sleep function in the options replaces the real wait. Otherwise this blocks for the full time,
// or until a stop is requested.
void Library::pause(std::chrono::milliseconds how_long) const {
    if (options_.sleep) {
        options_.sleep(how_long);
        return;
    }
    // Nothing notifies this local variable and the predicate is always false, so a spurious
    // wake-up can't cut the wait short: only the time or the stop token ends it.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock guard(m);
    cv.wait_for(guard, options_.stop, how_long, [] { return false; });
}

Result<SharedItem> Library::share(const Upload& up) const {
    if (!token_)
        return rovivev::fail(Error::signed_out());
    std::string path = "items";
    if (up.item) {
        // The id becomes part of the request path, so it is checked before the path is built.
        if (!valid_id(*up.item))
            return rovivev::fail(Error::unreadable());
        path = "items/" + *up.item + "/versions";
    }
    Request r{.method = "POST", .path = std::move(path)};
    r.form.push_back({"meta", meta(up), std::nullopt, "application/json"});
    r.form.push_back({"patch", up.patch, up.name + ".json", "application/json"});
    for (const auto& [name, bytes] : up.tables)
        r.form.push_back({"table", bytes, name, "audio/wav"});
    if (up.picture)
        r.form.push_back({"picture", *up.picture, "picture.png", "image/png"});
    return answer<SharedItem>(r);
}

// "published" is success and "failed" a refusal with the report's reason; every other status means
// another round.
rovivev::Result<void, Error> Library::checked(std::string_view id, std::uint32_t version,
                                              std::string_view name) const {
    if (!valid_id(id))
        return rovivev::fail(Error::unreadable());
    const std::string path = "items/" + std::string(id) + "/versions/" + std::to_string(version);
    for (int i = 0; i < polls; ++i) {
        auto v = answer<Version>({.path = path});
        if (!v)
            return rovivev::fail(v.error());
        if (v->status == "published")
            return {};
        if (v->status == "failed")
            return rovivev::fail(Error::refused(
                "module_failed",
                std::string(name) + " didn't pass the library's check: " + v->reason()));
        pause(poll_gap);
        // `pause` returns early on a stop, so this test keeps one more request from going out.
        if (stopped())
            return rovivev::fail(Error::unreachable());
    }
    return rovivev::fail(
        Error::refused("module_pending",
                       std::string(name) + " is still being checked. Publish again in a minute."));
}

} // namespace kelplugin::library
