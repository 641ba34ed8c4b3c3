/*
 * Runs the HTTP client against fake servers and checks both ends of each exchange. A typical test
 * registers answers by path, sends one request through a fresh client, then compares the result
 * with what the server recorded. The server's record matters because it shows what really went
 * out: which headers, which method after a redirect, and whether a refused request was sent at
 * all. Failures come in two kinds here: no_answer when no usable response is reached, and
 * unreadable when a response comes but its body can't be accepted.
 */
#include "kel_testing/wait.hpp"
#include "kelplugin/http.hpp"

#include "kel_testing/fake_server.hpp"

#include <gtest/gtest.h>

namespace kelplugin::http {
namespace {

using kel_test::Answer;
using kel_test::FakeServer;
using namespace std::chrono_literals;

Client client(Timeouts t = {}) {
    // Checked with EXPECT because the ASSERT macros return void, which a function returning a
    // Client can't do.
    auto c = Client::make(user_agent, t);
    EXPECT_TRUE(c);
    return std::move(c).value();
}

TEST(Http, SendsJsonWithAgentAndBearer) {
    FakeServer server;
    server.on("/a", Answer::json(201, R"({"ok":true})"));
    auto r = client().send({"POST", server.url() + "/a", R"({"x":1})", "secret"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201);
    EXPECT_EQ(r->body, R"({"ok":true})");
    auto seen = server.requests("/a");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"x":1})");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    // Spelled out instead of built from user_agent, so a change to that constant has to be
    // repeated here.
    EXPECT_EQ(seen[0].header("user-agent"), "Kelvane Rivirav/1.2.0");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer secret");
}

TEST(Http, OnlyTokenCharactersGoIntoTheBearerHeader) {
    struct Case {
        std::string token;
        bool sent;
    };
    // An equals sign counts only as padding at the end, after at least one other character:
    // "YWJj==" goes out, "=" and "ab=c" don't. An empty token is refused as well, unlike
    // std::nullopt, which sends no authorization. The last case passes its length, since a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"secret", true},
        {"A-z0._~+/9", true},
        {"YWJj==", true},
        {"tok\r\nX-Injected: yes", false},
        {"tok\n", false},
        {"", false},
        {"=", false},
        {"a b", false},
        {"ab=c", false},
        {"t\u00e9", false},
        {std::string("t\0k", 3), false},
    };
    FakeServer server;
    server.on("/me", Answer::json(200, "{}"));
    for (const Case& c : cases) {
        EXPECT_EQ(is_bearer_token(c.token), c.sent) << c.token;
        // The server is shared by all cases, so a refusal is seen as a count that didn't grow.
        const std::size_t before = server.requests("/me").size();
        auto r = client().send({"GET", server.url() + "/me", std::nullopt, c.token});
        EXPECT_EQ(r.ok(), c.sent) << c.token;
        ASSERT_EQ(server.requests("/me").size(), before + (c.sent ? 1 : 0)) << c.token;
        if (c.sent) {
            EXPECT_EQ(server.requests("/me").back().header("authorization"), "Bearer " + c.token);
        }
    }
    for (const auto& seen : server.requests())
        EXPECT_FALSE(seen.header("x-injected"));
}

TEST(Http, RedirectsKeepTheSignInOnlyWithinOneOrigin) {
    FakeServer server;
    FakeServer other;
    // The first hop is a relative address on the same server and keeps the token; the second names
    // the other server and must arrive without it.
    server.on("/start", Answer::redirect(302, "/same"));
    server.on("/same", Answer::redirect(307, other.url() + "/elsewhere"));
    other.on("/elsewhere", Answer::json(200, "{}"));
    auto r = client().send({"GET", server.url() + "/start", std::nullopt, "secret"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(server.requests("/same").at(0).header("authorization"), "Bearer secret");
    EXPECT_FALSE(other.requests("/elsewhere").at(0).header("authorization"));
}

TEST(Http, PostBecomesGetAfterSeeOtherButNotAfterTemporaryRedirect) {
    FakeServer server;
    server.on("/see", Answer::redirect(303, "/got"));
    server.on("/keep", Answer::redirect(307, "/posted"));
    server.on("/got", Answer::json(200, "{}"));
    server.on("/posted", Answer::json(200, "{}"));
    ASSERT_TRUE(client().send({"POST", server.url() + "/see", "{}", std::nullopt}));
    ASSERT_TRUE(client().send({"POST", server.url() + "/keep", "{\"a\":2}", std::nullopt}));
    EXPECT_EQ(server.requests("/got").at(0).method, "GET");
    EXPECT_EQ(server.requests("/got").at(0).body, "");
    EXPECT_EQ(server.requests("/posted").at(0).method, "POST");
    EXPECT_EQ(server.requests("/posted").at(0).body, "{\"a\":2}");
}

TEST(Http, Faults) {
    struct Case {
        const char* name;
        Answer answer;
        Failure::Kind kind;
    };
    const Case cases[] = {
        {"closed without an answer", Answer::closed(), Failure::Kind::no_answer},
        {"stalled past the time-out", Answer::stalled(), Failure::Kind::no_answer},
        {"body cut short", Answer::truncated(200, R"({"version":"1.3.0"})"),
         Failure::Kind::unreadable},
        {"body not UTF-8", Answer::json(200, "{\"a\":\"\xff\"}"), Failure::Kind::unreadable},
        {"body over 1 MiB", Answer::json(200, std::string(max_body + 1, ' ')),
         Failure::Kind::unreadable},
        {"redirect to another scheme", Answer::redirect(302, "ftp://127.0.0.1/x"),
         Failure::Kind::no_answer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        server.on("/fault", c.answer);
        // Only the stalled case waits out its limit, so it gets a short one. The others get a long
        // one: a time-out on a slow machine would turn an expected unreadable into no_answer.
        auto total = c.answer.fault == Answer::Fault::stall ? 300ms : kel_testing::wait_deadline;
        auto r = client({1s, total}).send({"GET", server.url() + "/fault", {}, {}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind) << r.error().message;
    }
    FakeServer server;
    // The limit is inclusive: max_body bytes pass, while one more fails in the table above.
    server.on("/limit", Answer::json(200, std::string(max_body, ' ')));
    auto r = client().send({"GET", server.url() + "/limit", {}, {}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.size(), max_body);
}

TEST(Http, EndlessRedirectsStopAfterTen) {
    FakeServer server;
    server.on("/loop", Answer::redirect(302, "/loop"));
    EXPECT_FALSE(client().send({"GET", server.url() + "/loop", {}, {}}));
    // The first request plus ten followed redirects makes 11; the eleventh redirect is not
    // followed.
    EXPECT_EQ(server.requests("/loop").size(), 11u);
}

TEST(Http, NothingListening) {
    FakeServer server;
    server.stop();
    auto r = client().send({"GET", server.url() + "/x", {}, {}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Failure::Kind::no_answer);
}

} // namespace
} // namespace kelplugin::http
