/*
 * Answers two questions that can take several requests each: the latest versions of a list of
 * items, and the modules that match a query. The first sends the ids in batches and joins the
 * answers. The second goes through the kinds page by page, then sorts what it found by name,
 * ignoring case. An error drops what was gathered so far, except that a refused search only ends
 * its own kind.
 */
#include "kelplugin/library/client.hpp"
#include "kelplugin/log.hpp"

#include "rovivev/json/writer.hpp"
#include "ruvazidiv/names.hpp"

#include <algorithm>

namespace kelplugin::library {

namespace {

// The most ids in one request: 1200 ids go out as 500, 500 and 200.
constexpr std::size_t chunk = 500;
// Caps the pages read for each kind, so four kinds cost at most 16 searches per query.
constexpr std::uint32_t pages = 4;
constexpr std::string_view module_kinds[] = {"composite", "faust", "compiled", "bundle"};

} // namespace

Result<std::vector<std::pair<std::string, std::uint32_t>>>
Library::latest(std::span<const std::string> ids) const {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // An empty list sends no request and gives an empty result.
    for (std::size_t at = 0; at < ids.size(); at += chunk) {
        rovivev::json::Writer w(rovivev::json::Layout::compact);
        w.begin_object();
        w.key("ids");
        w.begin_array();
        for (const std::string& id : ids.subspan(at, std::min(chunk, ids.size() - at)))
            w.string(id);
        w.end_array();
        w.end_object();
        auto reply = send(authorized({.method = "POST", .path = "items/latest", .json = w.take()}));
        if (!reply)
            return rovivev::fail(reply.error());
        if (reply->status == 401)
            return rovivev::fail(Error::signed_out());
        if (reply->status != 200 && reply->status != 201)
            return rovivev::fail(refused(reply->body));
        auto answer = read_answer<LatestAnswer>(reply->body);
        if (!answer) {
            log_line("Warning: The library's answer didn't read: " + answer.error());
            return rovivev::fail(Error::unreadable());
        }
        for (Latest& l : answer->items)
            out.emplace_back(std::move(l.id), l.latest_version);
    }
    return out;
}

Result<std::vector<Summary>> Library::search_modules(std::string_view query) const {
    std::vector<Summary> found;
    for (std::string_view kind : module_kinds) {
        for (std::uint32_t page = 1; page <= pages; ++page) {
            auto results = search_kind(kind, query, page);
            if (!results) {
                if (results.error().kind == Error::Kind::refused)
                    break;
                return rovivev::fail(results.error());
            }
            // Items of another kind are dropped here, but the check below counts the page as
            // received: a short page is the last one, however many items were kept.
            for (Summary& s : results->items)
                if (s.kind == kind)
                    found.push_back(std::move(s));
            if (results->items.size() < per_page)
                break;
        }
    }
    // Sorts light pairs of lower-cased name and position, so each name is converted once and no
    // Summary moves until the order is known. Equal names keep the order they were found in,
    // composite before faust.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        keys.emplace_back(ruvazidiv::lower_case(found[i].name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Summary> sorted;
    sorted.reserve(found.size());
    for (const auto& [key, i] : keys)
        sorted.push_back(std::move(found[i]));
    return sorted;
}

} // namespace kelplugin::library
