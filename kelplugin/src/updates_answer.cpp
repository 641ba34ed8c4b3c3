/*
 * Turns the store's answers into releases and converts the kept answer to and from JSON. ask sends
 * the request, reads the body with read_latest, checks the version's form and picks a page to
 * open. write_kept and read_kept are a pair, so a key changed in one must change in the other.
 * numbers makes version texts comparable. Failures to the caller carry one of two messages: the
 * site couldn't be reached, or its answer couldn't be read.
 */
#include "kelplugin/log.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/text.hpp"
#include "kelplugin/updates.hpp"
#include "read_object.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

#include <charconv>

namespace kelplugin::updates {

namespace json = rovivev::json;

namespace {

// Rejects a nested value that isn't an object, naming the record that was expected there.
void object(json::Reader& in, std::string_view name) {
    if (in.peek() != json::Type::object)
        in.invalid_type(name);
}

// Accepts 1 to 40 ASCII letters, digits, dots, pluses, dashes and underscores. This limits the
// characters, not the form: "nightly" passes here, but numbers finds no version in it, so it is
// never offered as newer.
bool version_text(std::string_view v) {
    if (v.empty() || v.size() > 40)
        return false;
    for (char c : v) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '+' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool web_address(std::string_view a) {
    return a.starts_with("https://") || a.starts_with("http://");
}

// "2025-03-01T12:00:00Z" gives "2025-03-01"; anything not of that form, none.
std::string date_of(std::string_view at) {
    if (at.size() < 10 || at[4] != '-' || at[7] != '-')
        return {};
    // A cut inside a multi-byte character is no date either.
    if (at.size() > 10 && (static_cast<unsigned char>(at[10]) & 0xC0) == 0x80)
        return {};
    return std::string(at.substr(0, 10));
}

} // namespace

std::string reach_message() {
    return "Couldn't reach " + std::string(servers::site);
}

std::string read_message() {
    return "Couldn't read " + std::string(servers::site) + "'s answer";
}

std::optional<Latest> read_latest(std::string_view body) {
    return read_object(body, "struct Latest", [](json::Reader& in) {
        // read_record passes a key's position in this list, so the order here must match the cases
        // below. Only "version", at position 0, is required; the other fields keep their defaults
        // when absent.
        static constexpr std::string_view keys[] = {"version", "published_at", "page", "files"};
        static constexpr json::Shape shape{"struct Latest", "struct Latest with 4 elements", keys,
                                           json::required({0})};
        static constexpr std::string_view file_keys[] = {"platform", "arch", "url"};
        static constexpr json::Shape file_shape{"struct LatestFile",
                                                "struct LatestFile with 3 elements", file_keys};
        Latest l;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                l.version = in.read_string();
                break;
            case 1:
                l.published_at = in.read_string();
                break;
            case 2:
                l.page = in.read_string();
                break;
            case 3:
                json::read_list(in, [&] {
                    object(in, file_shape.name);
                    LatestFile f;
                    json::read_record(in, file_shape, [&](std::size_t k) {
                        (k == 0 ? f.platform : k == 1 ? f.arch : f.url) = in.read_string();
                    });
                    l.files.push_back(std::move(f));
                });
                break;
            }
        });
        return l;
    });
}

std::string write_kept(const Kept& k) {
    json::Writer w;
    w.begin_object();
    w.key("store");
    w.string(k.store);
    w.key("checked_at");
    w.number(k.checked_at);
    w.key("latest");
    // The key is written even without a release, as null, which records that the store was asked
    // and had none.
    if (k.latest) {
        w.begin_object();
        w.key("version");
        w.string(k.latest->version);
        w.key("published");
        w.string(k.latest->published);
        w.key("page");
        w.string(k.latest->page);
        w.end_object();
    } else {
        w.null();
    }
    w.end_object();
    return w.take();
}

std::optional<Kept> read_kept(std::string_view text) {
    return read_object(text, "struct Kept", [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"store", "checked_at", "latest"};
        // "store" and "checked_at" must be present, while "latest" may be missing or null; both
        // read as no release. A release that is there needs all three of its fields.
        static constexpr json::Shape shape{"struct Kept", "struct Kept with 3 elements", keys,
                                           json::required({0, 1})};
        static constexpr std::string_view release_keys[] = {"version", "published", "page"};
        static constexpr json::Shape release{"struct Release", "struct Release with 3 elements",
                                             release_keys, json::required({0, 1, 2})};
        Kept k;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                k.store = in.read_string();
                break;
            case 1:
                k.checked_at = in.read_int<std::uint64_t>();
                break;
            case 2:
                k.latest = json::read_optional(in, [&] {
                    object(in, release.name);
                    Release rel;
                    json::read_record(in, release, [&](std::size_t f) {
                        (f == 0   ? rel.version
                         : f == 1 ? rel.published
                                  : rel.page) = in.read_string();
                    });
                    return rel;
                });
                break;
            }
        });
        return k;
    });
}

// Reads one to three dotted numbers and leaves the missing ones zero: "v1.10-rc1" loses its "v",
// is cut at the dash to "1.10" and gives {1, 10, 0}. The cut makes "1.2.0-beta" equal to "1.2.0".
// An empty text, an empty piece as in "1..2" or "1.", a piece with other characters, or a fourth
// number gives none.
std::optional<std::array<std::uint64_t, 3>> numbers(std::string_view v) {
    v = text::trim(v);
    if (v.starts_with('v'))
        v.remove_prefix(1);
    v = v.substr(0, v.find_first_of("-+"));
    std::array<std::uint64_t, 3> out{0, 0, 0};
    for (std::size_t i = 0;; ++i) {
        if (i == 3)
            return std::nullopt;
        std::string_view piece = v.substr(0, v.find('.'));
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // The piece is all digits here, so what can still fail is a number too large for 64 bits.
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out[i]);
        if (ec != std::errc() || end != piece.data() + piece.size())
            return std::nullopt;
        // The piece was all that remained, so there is no further dot and the version is complete.
        if (piece.size() == v.size())
            return out;
        v.remove_prefix(piece.size() + 1);
    }
}

// Has three outcomes: a release, success with no release when the store says it has none, and a
// failure with a message to show. run keeps the first two in the file but not the third.
rovivev::Result<std::optional<Release>, std::string>
ask(const std::string& store, const std::optional<std::string>& token, http::Timeouts timeouts) {
    auto client = http::Client::make(http::update_user_agent, timeouts);
    if (!client)
        return rovivev::fail(reach_message());
    std::string url = store + "/api/v1/releases/kelvane-rizivav/latest";
    auto r = client->send({"GET", url, std::nullopt, token});
    if (!r) {
        if (r.error().kind == http::Failure::Kind::no_answer)
            log_line("The update check got no answer: " + r.error().message);
        return rovivev::fail(reach_message());
    }
    if (r->status == 200) {
        std::optional<Latest> latest = read_latest(r->body);
        if (!latest || !version_text(latest->version))
            return rovivev::fail(read_message());
        // The first file for Linux that is x64 or universal is taken; it serves only as a fallback
        // for the page below.
        const LatestFile* file = nullptr;
        for (const LatestFile& f : latest->files)
            if (f.platform == "linux" && (f.arch == "x64" || f.arch == "universal")) {
                file = &f;
                break;
            }
        // The release's own page comes first, then the matching file's address, then the store
        // itself. A page that is present but isn't a web address is passed over in the same way as
        // a missing one.
        std::string page = store;
        if (latest->page && web_address(*latest->page))
            page = *latest->page;
        else if (file != nullptr && web_address(file->url))
            page = file->url;
        return std::optional<Release>(
            Release{latest->version, date_of(latest->published_at), std::move(page)});
    }
    if (r->status == 404) {
        auto error = read_object(r->body, "struct NotFound", [](json::Reader& in) {
            static constexpr std::string_view keys[] = {"error"};
            static constexpr json::Shape shape{"struct NotFound", "struct NotFound with 1 element",
                                               keys, json::required({0})};
            std::string e;
            json::read_record(in, shape, [&](std::size_t) { e = in.read_string(); });
            return e;
        });
        // A 404 counts as "no release" only with this error in its body. Any other 404, such as
        // one for a wrong address, falls through to the failure below and so isn't kept as an
        // answer.
        if (error && *error == "not_found")
            return std::optional<Release>();
    }
    log_line("The update check got " + std::to_string(r->status) + " from " + url);
    return rovivev::fail(read_message());
}

} // namespace kelplugin::updates
