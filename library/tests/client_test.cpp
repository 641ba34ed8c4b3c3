/*
 * Runs the library client against a test server and checks both what the client returns and which
 * requests reached the server. A test scripts answers per path with `on`, calls a client method,
 * then reads `hits` or `requests`; answers scripted for one path are served in the order they were
 * added. The first test is a table of whole, broken and unwelcome answers to one item request. The
 * others each take a rule of the client: where the token goes, which ids and files are turned down
 * before a request, how long lists are split, how module searches are merged, and how a stop ends
 * a wait.
 */
#include "kel_testing/wait.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace library_test;
using kel_test::Answer;
using Kind = lib::Error::Kind;

const std::string item_json = R"({"id":"abc","name":"Pad"})";

// One row of the table below. The name also becomes part of the test's name, with everything but
// letters and digits turned into underscores, so two rows must not differ in punctuation alone.
struct Fault {
    const char* name;
    Answer answer;
    std::optional<Kind> error; // none: the item reads
    const char* log;           // the start of the one log line, or "" for none
    // GoogleTest finds this by argument lookup and prints the row's name; without it a failure
    // would show the struct's raw bytes.
    friend void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }
};

class RawFaults : public testing::TestWithParam<Fault> {};

TEST_P(RawFaults, GiveTheirError) {
    const Fault& f = GetParam();
    Log log;
    Service service;
    service.on("items/abc", f.answer);
    lib::Options options;
    // Short only where the server never answers: the others may be slow on a busy machine.
    options.total = f.answer.fault == kel_test::Answer::Fault::stall
                        ? std::chrono::milliseconds{400}
                        : kel_testing::wait_deadline;
    // The "oversize" row's name alone has 5000 characters, more than these 4096 bytes, while the
    // other rows stay far below the cap.
    options.json_cap = 4096;
    auto item = service.client(std::nullopt, options).item("abc");
    if (!f.error) {
        ASSERT_TRUE(item) << item.error().text();
        EXPECT_EQ(item->summary.name, "Pad");
    } else {
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().kind, *f.error) << item.error().text();
    }
    auto lines = log.lines();
    if (std::string_view(f.log).empty()) {
        // The streamed part is evaluated only when the check fails, so `front()` is never called
        // on an empty list.
        EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(f.log)) << lines[0];
    }
    // This holds for the failing rows too: a reset, closed or stalled connection isn't tried a
    // second time.
    EXPECT_EQ(service.hits(), 1u); // redirects are not followed
}

// The rows separate an answer that didn't arrive whole (`unreachable`) from one that arrived but
// can't be used (`unreadable`). A 401 is `signed_out` even with a well-formed refusal as its body.
// A 403 counts as `refused` only when its message has text, since that message is what the user
// sees. In "two values" the item itself is fine, but the `{}` after it makes the whole answer
// unreadable.
INSTANTIATE_TEST_SUITE_P(
    Client, RawFaults,
    testing::Values(
        Fault{"ok", Answer::json(200, item_json), std::nullopt, ""},
        Fault{"created", Answer::json(201, item_json), std::nullopt, ""},
        Fault{"chunked", Answer::chunks(200, item_json), std::nullopt, ""},
        Fault{"reset", Answer::reset_mid_body(200, item_json), Kind::unreachable, ""},
        Fault{"short", Answer::truncated(200, item_json), Kind::unreachable, ""},
        Fault{"oversize",
              Answer::json(200, R"({"id":"abc","name":")" + std::string(5000, 'x') + "\"}"),
              Kind::unreachable, ""},
        Fault{"closed", Answer::closed(), Kind::unreachable, "The library didn't answer: "},
        Fault{"stall", Answer::stalled(), Kind::unreachable, "The library didn't answer: "},
        Fault{"redirect", Answer::redirect(302, "/library/api/v1/items/abc"), Kind::unreadable, ""},
        Fault{"html 500", Answer::raw(500, "<html><body>oops</body></html>", "text/html"),
              Kind::unreadable, ""},
        Fault{"204", Answer::raw(204, ""), Kind::unreadable, ""},
        Fault{"401", Answer::json(401, R"({"error":"x","message":"y"})"), Kind::signed_out, ""},
        Fault{"refusal", Answer::json(403, R"({"error":"banned","message":"No."})"), Kind::refused,
              ""},
        Fault{"empty refusal", Answer::json(403, R"({"error":"banned","message":""})"),
              Kind::unreadable, ""},
        Fault{"not an item", Answer::json(200, R"({"name":"Pad"})"), Kind::unreadable,
              "Warning: The library's answer didn't read: "},
        Fault{"two values", Answer::json(200, item_json + " {}"), Kind::unreadable,
              "Warning: The library's answer didn't read: "}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest takes only letters, digits and underscores here, so "html 500" becomes
        // "html_500". The cast matters because `isalnum` is undefined for the negative values a
        // signed `char` can hold.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// A refusal carries two things: the code, which callers compare with `refused_with`, and the
// message, which is all that `text()` shows.
TEST(Client, RefusalShowsTheMessageAndKeepsTheCode) {
    Service service;
    service.on("items/abc", Answer::json(403, R"({"error":"banned","message":"No."})"));
    auto r = service.client().item("abc");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().refused_with("banned"));
    EXPECT_EQ(r.error().text(), "No.");
}

TEST(Client, ClosedPortIsUnreachable) {
    Log log;
    std::string base;
    {
        // Leaving this scope ends the server, so the request goes to an address that was just in
        // use and has no listener now. The base has to be copied out before that.
        Service gone;
        base = gone.base();
    }
    auto r = lib::Library::make(base, std::nullopt).value().item("abc");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Kind::unreachable);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("The library didn't answer: "));
}

TEST(Client, TokenAndUserAgent) {
    Service service;
    service.on("items", Answer::json(200, R"({"items":[]})"));
    ASSERT_TRUE(service.client("tok").search_kind("patch", "", 1));
    ASSERT_TRUE(service.client().search_kind("patch", "", 1));
    auto seen = service.requests("items");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen[0].header("User-Agent"), "Kelvane Rivirav/1.2.0");
    EXPECT_FALSE(seen[1].header("Authorization"));

    // A token that isn't made of token characters is never put into a header.
    ASSERT_FALSE(service.client("tok\r\nX-Injected: yes").search_kind("patch", "", 1));
    // Still two, so the call failed before sending. Had the token gone into the header as it is,
    // its line break would have ended that header and started another.
    EXPECT_EQ(service.requests("items").size(), 2u);
}

TEST(Client, TokenOnlyToTheStoresOwnLibrary) {
    EXPECT_TRUE(
        lib::belongs_to("https://store.kelvane.com/library/api/v1", "https://store.kelvane.com"));
    EXPECT_TRUE(lib::belongs_to("http://127.0.0.1:3200/library/api/v1", "http://localhost:3000"));
    EXPECT_FALSE(lib::belongs_to("http://127.0.0.1:9/library/api/v1", "https://store.kelvane.com"));
    EXPECT_FALSE(
        lib::belongs_to("http://kelvane-dev.lan:3200/library/api/v1", "http://localhost:3000"));
}

TEST(Client, SignedOutMeMakesNoRequest) {
    Service service;
    auto r = service.client().me();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Kind::signed_out);
    // Without a token the answer is already known, so `me` gives `signed_out` without asking the
    // server.
    EXPECT_EQ(service.hits(), 0u);
    service.on("me", Answer::json(200, R"({"id":"u","artist":null,"reason":{"code":"c"}})"));
    auto me = service.client("tok").me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->reason->code, "c");
    // The answer has a null artist and a reason, and says nothing that would allow sharing, so the
    // flag has to come out false.
    EXPECT_FALSE(me->can_share);
}

// The search text is trimmed and then form-encoded: "  warm pad&co " becomes `warm+pad%26co`. An
// unencoded `&` would begin a new parameter. Text of nothing but blanks leaves out `q` altogether.
TEST(Client, SearchQuery) {
    Service service;
    service.on("items", Answer::json(200, R"({"items":[],"total":3})"));
    auto r = service.client().search_kind("patch", "  warm pad&co ", 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->total, 3u);
    ASSERT_TRUE(service.client().search_kind("faust", " \t ", 1));
    auto seen = service.requests("items");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/library/api/v1/items?kind=patch&page=2&per_page=50&q=warm+pad%26co");
    EXPECT_EQ(seen[1].path, "/library/api/v1/items?kind=faust&page=1&per_page=50");
}

// An id becomes part of the request's path, so it is checked first. The four bad ones are too long
// (65 characters), empty, split by a slash, and holding a letter that isn't a hex digit. Hex
// digits of either case and dashes pass.
TEST(Client, IdsAreCheckedBeforeAnyRequest) {
    Service service;
    auto client = service.client();
    for (std::string id :
         {std::string(65, 'a'), std::string(), std::string("a/b"), std::string("abg")}) {
        auto item = client.item(id);
        ASSERT_FALSE(item) << id;
        EXPECT_EQ(item.error().kind, Kind::unreadable);
        EXPECT_FALSE(client.package(id, 1));
    }
    EXPECT_EQ(service.hits(), 0u);
    // No answers are scripted for these three calls, so their results are ignored and only the
    // paths count. A package without a version asks for `latest`.
    client.item("aB-09f");
    client.package("aB-09f", std::nullopt);
    client.package("aB-09f", 7);
    auto seen = service.server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/library/api/v1/items/aB-09f");
    EXPECT_EQ(seen[1].path, "/library/api/v1/items/aB-09f/versions/latest/package");
    EXPECT_EQ(seen[2].path, "/library/api/v1/items/aB-09f/versions/7/package");
}

TEST(Client, Files) {
    Service service;
    const std::string bytes = "RIFF....WAVE";
    const std::string digest = lib::sha256(bytes);
    lib::PackageFile file{"wt/a.wav", "table", bytes.size(), digest, std::nullopt};
    auto client = service.client();

    service.on("files/" + digest, Answer::raw(200, bytes));
    EXPECT_EQ(client.file(file).value(), bytes);

    // The digest names the file in the request's path and must be in lower case; the same digest
    // in capitals is turned down without a request.
    lib::PackageFile upper = file;
    for (char& c : upper.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(client.file(upper).error().kind, Kind::unreadable);
    lib::PackageFile huge = file;
    // 600 << 20 is 629,145,600 bytes. The stated size alone is enough for the refusal, so the hit
    // count below stays at one.
    huge.size = std::size_t{600} << 20;
    EXPECT_EQ(client.file(huge).error().kind, Kind::unreachable);
    EXPECT_EQ(service.hits(), 1u);

    lib::PackageFile other = file;
    other.sha256 = lib::sha256("something else");
    // The bytes have the stated size but not the stated digest, so only hashing what arrived can
    // reveal the mismatch.
    service.on("files/" + other.sha256, Answer::raw(200, bytes));
    auto wrong = client.file(other);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "wt/a.wav didn't arrive whole. Try again.");

    lib::PackageFile refused = file;
    refused.sha256 = lib::sha256("refused");
    service.on("files/" + refused.sha256, Answer::json(401, R"({"error":"e","message":"Gone."})"));
    // Unlike an item request, where a 401 means `signed_out`, a file request passes on the
    // server's own code and message.
    EXPECT_EQ(client.file(refused).error(), lib::Error::refused("e", "Gone."));
}

TEST(Client, LatestComesInChunks) {
    Service service;
    auto client = service.client();
    EXPECT_TRUE(client.latest({}).value().empty());
    EXPECT_EQ(service.hits(), 0u);

    std::vector<std::string> ids;
    // 1001 is one more than two full chunks of 500, so the ids go out as 500, 500 and 1. The three
    // answers below serve one chunk each, and the middle one is empty.
    for (int i = 0; i < 1001; ++i)
        ids.push_back(std::to_string(i));
    service.on("items/latest", Answer::json(200, R"({"items":[{"id":"0","latest_version":4}]})"));
    service.on("items/latest", Answer::json(200, R"({"items":[]})"));
    service.on("items/latest",
               Answer::json(200, R"({"items":[{"id":"1000","latest_version":2}]})"));
    auto all = client.latest(ids);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<std::pair<std::string, std::uint32_t>>{{"0", 4}, {"1000", 2}}));
    auto seen = service.requests("items/latest");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[2].body, R"({"ids":["1000"]})");
    // The body's only commas stand between ids, so 499 of them mean 500 ids.
    EXPECT_EQ(std::count(seen[1].body.begin(), seen[1].body.end(), ','), 499);
}

TEST(Client, LatestIsAllOrNothing) {
    Log log;
    Service service;
    // The ids are all equal and still fill three chunks, so they aren't merged before splitting.
    // The first chunk's version is dropped when the third is refused.
    std::vector<std::string> ids(1001, "a");
    service.on("items/latest", Answer::json(200, R"({"items":[{"id":"a","latest_version":4}]})"));
    service.on("items/latest", Answer::json(200, R"({"items":[]})"));
    service.on("items/latest", Answer::json(429, R"({"error":"slow","message":"Slow down."})"));
    EXPECT_EQ(service.client().latest(ids).error(), lib::Error::refused("slow", "Slow down."));

    Service bad;
    bad.on("items/latest", Answer::json(200, R"([])"));
    EXPECT_EQ(bad.client().latest(ids).error().kind, Kind::unreadable);
    // One line for three chunks' worth of ids: the first unreadable answer ends the call. The
    // refusal above logged nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("Warning: The library's answer didn't read: "));
}

// Builds a search answer with one item per name. Each item has the id "1", so the counts below
// also show that the search doesn't merge items by id.
std::string page(std::string_view kind, std::vector<std::string> names) {
    std::string out = R"({"items":[)";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + std::string(R"({"id":"1","kind":)") + json_text(kind) +
               R"(,"name":)" + json_text(names[i]) + "}";
    return out + "]}";
}

// The kinds are asked for in turn: composite, faust, compiled, bundle. A page of fewer than 50
// items ends its kind. That makes 1 + 1 + 4 + 1 = 7 requests and 2 + 2 + 150 = 154 items, since
// compiled's fourth page holds only patches. The 400 for bundles is passed over instead of failing
// the search. In the merged order "beta" follows both spellings of "alpha", and "Ünder" comes
// after "zed".
TEST(Client, ModuleSearch) {
    Service service;
    service.on("items", Answer::json(200, page("composite", {"beta", "Alpha"})));
    service.on("items", Answer::json(200, page("faust", {"alpha", "Ünder"})));
    std::vector<std::string> full(50, "zed");
    service.on("items", Answer::json(200, page("compiled", full)));
    service.on("items", Answer::json(200, page("compiled", full)));
    service.on("items", Answer::json(200, page("compiled", full)));
    service.on("items", Answer::json(200, page("patch", full))); // another kind: dropped
    service.on("items", Answer::json(400, R"({"error":"no","message":"No bundles."})"));
    auto found = service.client().search_modules("a");
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_EQ(found->size(), 154u);
    EXPECT_EQ((*found)[0].name, "Alpha");
    EXPECT_EQ((*found)[1].name, "alpha");
    EXPECT_EQ((*found)[2].name, "beta");
    EXPECT_EQ(found->back().name, "Ünder");
    EXPECT_EQ(service.requests("items").size(), 7u);
    EXPECT_EQ(service.requests("items")[6].path,
              "/library/api/v1/items?kind=bundle&page=1&per_page=50&q=a");
}

TEST(Client, ModuleSearchStopsAtFourPagesAndOnOtherErrors) {
    Service service;
    std::vector<std::string> full(50, "m");
    // The last scripted answer is repeated, so this one serves all 16 requests: 4 kinds of 4
    // pages. Only the composite pages count, 4 × 50 = 200.
    service.on("items", Answer::json(200, page("composite", full)));
    auto client = service.client();
    // Every kind answers full pages of composites: 4 pages each, kept only for "composite".
    auto found = client.search_modules("");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 200u);
    EXPECT_EQ(service.requests("items").size(), 16u);

    Service down;
    down.on("items", Answer::json(200, page("composite", {"a"})));
    // The second kind's 401 fails the whole search, and the composite already found isn't
    // returned.
    down.on("items", Answer::json(401, "{}"));
    EXPECT_EQ(down.client().search_modules("").error().kind, Kind::signed_out);
}

} // namespace

namespace {

TEST(Client, StopEndsAWaitingRequest) {
    library_test::Service service;
    service.on("items/abc", kel_test::Answer::stalled());
    std::stop_source owner;
    lib::Options options;
    options.stop = owner.get_token();
    auto client = service.client(std::nullopt, options);
    // The owner goes once the request has reached the server, which never answers.
    std::atomic<std::chrono::steady_clock::time_point> stopped_at{};
    std::thread gone([&] {
        kel_testing::wait_until([&] { return !service.requests("items/abc").empty(); });
        // Taken before the stop is asked for, so the measured time covers all of the cancelling.
        stopped_at = std::chrono::steady_clock::now();
        owner.request_stop();
    });
    auto r = client.item("abc");
    // Joined before the checks, because the thread uses this test's locals and destroying a thread
    // that is still joinable ends the program.
    gone.join();
    EXPECT_EQ(r.error().kind, lib::Error::Kind::unreachable);
    // Well before the request's own time limit: the stop ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at.load(), options.total / 2);
}

} // namespace
