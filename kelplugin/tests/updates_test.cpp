/*
 * Checks the search for a newer release: reading version numbers, asking the store, keeping its
 * answer in a file and opening the download page. Most tests build a Rig, which joins a local fake
 * server, a temporary folder and a settable clock to one Updates object. A check may run on its
 * own thread and reports through a callback, so tests wait on the Rig's counter before they look
 * at the state, the kept file or the requests the server saw.
 */
#include "kel_testing/wait.hpp"
#include "kelplugin/updates.hpp"

#include "kel_testing/fake_server.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <thread>

namespace kelplugin::updates {
namespace {

namespace fs = std::filesystem;
using kel_test::Answer;
using kel_test::FakeServer;
using kel_test::TempDir;
using namespace std::chrono_literals;

constexpr std::string_view latest_path = "/api/v1/releases/kelvane-rizivav/latest";

TEST(Numbers, Table) {
    using Triple = std::array<std::uint64_t, 3>;
    struct Case {
        const char* text;
        std::optional<Triple> want;
    };
    // A small leading v, blanks around the text and anything from a dash or plus after the numbers
    // are ignored, and missing parts count as 0, so "7" is 7.0.0. A fourth part, an empty part, a
    // sign in front or a letter refuses the whole text. 18446744073709551615 is the largest 64-bit
    // value; one more is refused rather than wrapped.
    const Case cases[] = {
        {"v1.2.0", Triple{1, 2, 0}},
        {"  1.2 \t", Triple{1, 2, 0}},
        {"1.2.0-beta.3", Triple{1, 2, 0}},
        {"7", Triple{7, 0, 0}},
        {"1.2.3+build.5", Triple{1, 2, 3}},
        {"18446744073709551615.0.1", Triple{18446744073709551615ull, 0, 1}},
        {"V1.2", std::nullopt},
        {"1.2.0.4", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"+1.2", std::nullopt},
        {"", std::nullopt},
        {"1.x", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers(c.text), c.want) << c.text;
}

// An update check against a fake store, with a kept file in a fresh folder
// and a settable system clock.
struct Rig {
    FakeServer server;
    TempDir dir;
    // Shared with the clock function given to Updates, which holds its own reference and so
    // doesn't depend on the Rig for it. The value is in seconds.
    std::shared_ptr<std::atomic<std::uint64_t>> now =
        std::make_shared<std::atomic<std::uint64_t>>(1'700'000'000);
    std::vector<std::string> opened;
    std::optional<std::string> token;
    std::shared_ptr<Updates> updates;

    std::mutex lock;
    std::condition_variable cv;
    int done = 0;

    explicit Rig(std::chrono::milliseconds total = kel_testing::wait_deadline) {
        Updates::Setup s;
        s.store = server.url();
        s.file = dir.path() / "data" / "update-check.json";
        // Records the page instead of opening it, so a test can count what download() opened.
        s.open = [this](const std::string& page) { opened.push_back(page); };
        s.token = [this] { return token; };
        s.now = [n = now] { return n->load(); };
        s.timeouts = {1s, total};
        updates = Updates::make(std::move(s));
    }

    // The check thread holds the check until it has ended.
    ~Rig() {
        // The callbacks hold a bare pointer to this Rig, and the check thread holds a reference to
        // `updates`. Waiting until ours is the only one left keeps the thread from using the Rig's
        // members after they are gone.
        kel_testing::wait_until([&] { return updates.use_count() == 1; });
    }

    void start(bool use_kept) {
        // The callback runs on the check thread, so the counter is changed under the lock that
        // wait_for takes.
        updates->check(use_kept, [this] {
            std::lock_guard g(lock);
            ++done;
            cv.notify_all();
        });
    }

    void wait_for(int checks) {
        std::unique_lock g(lock);
        // Testing the count, and not just the wake-up, covers a check that ended before the wait
        // began.
        ASSERT_TRUE(cv.wait_for(g, kel_testing::wait_deadline, [&] { return done >= checks; }));
    }

    // Runs a check and waits for it when it started one.
    void check(bool use_kept) {
        // Read before the start. Taken afterwards, it could already include a quick check, and the
        // wait would then be for one more that never comes.
        int before = done;
        start(use_kept);
        // Any other state means that the kept answer was used or the check is already over, so
        // there may be no callback to wait for.
        if (updates->state().kind == Check::Kind::checking)
            wait_for(before + 1);
    }

    // Writes the file as if an earlier check had kept its answer. An empty store stands for the
    // Rig's own server; another address makes the answer a foreign one.
    void keep_file(std::uint64_t checked_at, const char* version = "1.3.0",
                   std::string store = {}) {
        fs::create_directories(dir.path() / "data");
        write_text(*updates->setup().file,
                   write_kept({store.empty() ? updates->setup().store : store, checked_at,
                               Release{version, "2025-01-02", "https://x/p"}}));
    }
};

TEST(Updates, KeptAnswerIsUsedForLessThanADay) {
    struct Case {
        const char* name;
        std::int64_t age;
        bool asks;
    };
    // Ages in seconds; a day is 86,400. An answer of exactly that age is too old, and one dated a
    // second ahead of the clock isn't believed either.
    const Case cases[] = {{"a second short of a day", 86'399, false},
                          {"a whole day", 86'400, true},
                          {"from the future", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.server.on(std::string(latest_path), Answer::json(200, R"({"version":"1.4.0"})"));
        // Worked out in signed numbers because the age can be negative: 1,700,000,000 less -1
        // gives a time one second ahead.
        rig.keep_file(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(rig.now->load()) - c.age));
        rig.check(true);
        EXPECT_EQ(rig.server.requests().size(), c.asks ? 1u : 0u);
        EXPECT_EQ(rig.updates->state().release->version, c.asks ? "1.4.0" : "1.3.0");
        // Asking now always asks.
        rig.check(false);
        EXPECT_EQ(rig.server.requests().size(), c.asks ? 2u : 1u);
    }
}

TEST(Updates, AnotherStoresAnswerIsNotUsed) {
    Rig rig;
    rig.server.on(std::string(latest_path), Answer::json(404, R"({"error":"not_found"})"));
    // Only ten seconds old, so its age can't be why it is refused; the store's address is.
    rig.keep_file(rig.now->load() - 10, "1.3.0", "https://elsewhere");
    EXPECT_FALSE(rig.updates->kept());
    rig.check(true);
    EXPECT_EQ(rig.server.requests().size(), 1u);
    EXPECT_EQ(rig.updates->state(), (Check{Check::Kind::checked, std::nullopt, {}}));
    // The answer "no release" is kept as "latest": null, with the time of the answer.
    EXPECT_EQ(read_file(*rig.updates->setup().file),
              "{\n  \"store\": \"" + rig.server.url() +
                  "\",\n  \"checked_at\": 1700000000,\n  \"latest\": null\n}");
}

TEST(Updates, Answers) {
    struct Case {
        const char* name;
        Answer answer;
        std::optional<Release> release; // when checked
        std::string failure;            // when failed
        std::string log;                // the start of the log line, if any
    };
    const std::string page = "https://kelvane.com/rel";
    // The page falls back from the release's own http or https address to the file for this
    // platform, then to the store's address. A date that can't be used becomes empty without
    // failing the check, but a version with a space or a repeated key makes the whole answer
    // unreadable.
    const Case cases[] = {
        {"plain",
         Answer::json(200, R"({"version":"1.3.0","published_at":"2025-03-01T12:00:00Z",)"
                           R"("page":"https://kelvane.com/rel","extra":[1]})"),
         Release{"1.3.0", "2025-03-01", page},
         {},
         {}},
        {"spaced version",
         Answer::json(200, R"({"version":"1.3.0 beta"})"),
         std::nullopt,
         read_message(),
         {}},
        {"ftp page, https file",
         Answer::json(200, R"({"version":"2.0.0","published_at":"March 1","page":"ftp://x/y",)"
                           R"("files":[{"platform":"linux","arch":"arm64","url":"https://a"},)"
                           R"({"platform":"linux","arch":"x64","url":"https://b"}]})"),
         Release{"2.0.0", "", "https://b"},
         {},
         {}},
        {"no usable address",
         Answer::json(200, R"({"version":"2.0.0","page":"x"})"),
         Release{"2.0.0", "", ""},
         {},
         {}},
        {"date cut inside a character",
         Answer::json(200, "{\"version\":\"2.0.0\",\"published_at\":\"2025-03-0\xC3\xA9\"}"),
         Release{"2.0.0", "", ""},
         {},
         {}},
        {"repeated key",
         Answer::json(200, R"({"version":"1.3.0","version":"1.4.0"})"),
         std::nullopt,
         read_message(),
         {}},
        {"no release",
         Answer::json(404, R"({"error":"not_found","more":1})"),
         std::nullopt,
         {},
         {}},
        {"another 404", Answer::json(404, R"({"error":"gone"})"), std::nullopt, read_message(),
         "The update check got 404 from "},
        {"server error", Answer::json(500, "oops"), std::nullopt, read_message(),
         "The update check got 500 from "},
        {"stall", Answer::stalled(), std::nullopt, reach_message(),
         "The update check got no answer: "},
        {"body cut short",
         Answer::truncated(200, R"({"version":"1.3.0"})"),
         std::nullopt,
         reach_message(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the stalled answer has to run into the time limit, so it gets a short one; the
        // others keep the long limit and don't fail on a slow machine.
        Rig rig(c.answer.fault == Answer::Fault::stall ? 300ms : kel_testing::wait_deadline);
        rig.server.on(std::string(latest_path), c.answer);
        ::testing::internal::CaptureStderr();
        rig.check(false);
        std::string log = ::testing::internal::GetCapturedStderr();
        Check state = rig.updates->state();
        if (c.failure.empty()) {
            Release want = c.release.value_or(Release{});
            // An empty page in the table stands for the fake server's address, which isn't known
            // until the Rig exists.
            if (c.release && want.page.empty())
                want.page = rig.server.url();
            EXPECT_EQ(
                state,
                (Check{Check::Kind::checked, c.release ? std::optional(want) : std::nullopt, {}}));
            auto kept = rig.updates->kept();
            // "No release" is kept just like a release, so it too spares the next check a request.
            // A failed check writes no file, as the other branch shows.
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->latest, state.release);
        } else {
            EXPECT_EQ(state, (Check{Check::Kind::failed, std::nullopt, c.failure}));
            EXPECT_FALSE(fs::exists(*rig.updates->setup().file));
        }
        // An empty entry demands that nothing at all was logged. Otherwise only the start is
        // compared, since the line goes on with details that vary.
        if (c.log.empty())
            EXPECT_EQ(log, "");
        else
            EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        auto sent = rig.server.requests();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].header("User-Agent"), "Kelvane Rivirav/1.2.0 (linux-x64)");
    }
    EXPECT_EQ(reach_message(), "Couldn't reach kelvane.com");
    EXPECT_EQ(read_message(), "Couldn't read kelvane.com's answer");
}

TEST(Updates, NewerAndDownload) {
    struct Case {
        const char* version;
        const char* page;
        bool newer;
        bool opens;
    };
    // The running version is 1.2.0. Parts compare as numbers, so 1.10.0 is newer although it sorts
    // before 1.2.0 as text. download() needs both a newer version and an http or https page: the
    // javascript address leaves the release newer but opens nothing.
    const Case cases[] = {{"1.10.0", "https://k/p", true, true},
                          {"1.2.0", "https://k/p", false, false},
                          {"1.1.9", "https://k/p", false, false},
                          {"2.0", "http://k/p", true, true},
                          {"2.0", "javascript:alert(1)", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig rig;
        rig.server.on(std::string(latest_path),
                      Answer::json(200, std::string(R"({"version":")") + c.version + R"("})"));
        rig.check(false);
        // The page comes from the kept file here, so that any address can be tried.
        fs::path file = *rig.updates->setup().file;
        write_text(file,
                   write_kept({rig.server.url(), rig.now->load(), Release{c.version, "", c.page}}));
        // The file was written at the clock's present time, so this check takes it without asking
        // the server.
        rig.check(true);
        EXPECT_EQ(rig.updates->newer().has_value(), c.newer);
        EXPECT_EQ(rig.updates->download(), c.opens);
        EXPECT_EQ(rig.opened.size(), c.opens ? 1u : 0u);
    }
}

TEST(Updates, OneCheckAtATimeOnItsOwnThread) {
    Rig rig;
    rig.server.on(std::string(latest_path), Answer::json(200, R"({"version":"1.3.0"})"));
    std::string thread_name;
    rig.token = std::nullopt;
    // The token is asked for on the check thread.
    Updates::Setup s = rig.updates->setup();
    s.token = [&thread_name]() -> std::optional<std::string> {
        // Linux allows a thread name 15 characters and an ending zero, which "kelvane-updates"
        // fills exactly.
        char name[32] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        thread_name = name;
        return std::nullopt;
    };
    rig.updates = Updates::make(s);
    rig.start(false);
    // Comes while the first check may still be running and must add neither a request nor a second
    // callback.
    rig.start(false);
    rig.wait_for(1);
    EXPECT_EQ(rig.done, 1);
    EXPECT_EQ(rig.server.requests().size(), 1u);
    // Read only after wait_for, since the check thread writes it.
    EXPECT_EQ(thread_name, "kelvane-updates");
    EXPECT_FALSE(rig.server.requests()[0].header("Authorization"));
}

TEST(Updates, SignInGoesOnlyToItsOwnStore) {
    Rig rig;
    FakeServer other;
    // The redirect leads to a second server, so the two request logs show which of them was sent
    // the token. The check still follows it and succeeds.
    rig.server.on(std::string(latest_path), Answer::redirect(302, other.url() + "/moved"));
    other.on("/moved", Answer::json(200, R"({"version":"1.3.0"})"));
    rig.token = "tok";
    rig.check(false);
    EXPECT_EQ(rig.server.requests()[0].header("Authorization"), "Bearer tok");
    EXPECT_FALSE(other.requests()[0].header("Authorization"));
    EXPECT_EQ(rig.updates->state().kind, Check::Kind::checked);

    account::Account::Setup a;
    a.store = rig.server.url();
    auto account = account::Account::make(a);
    ASSERT_TRUE(account->keep(account->counter(), "tok", "e", std::nullopt));
    EXPECT_EQ(token_for(*account, rig.server.url()), "tok");
    // The addresses must match exactly: even a slash added at the end withholds the token.
    EXPECT_FALSE(token_for(*account, rig.server.url() + "/"));
    EXPECT_FALSE(token_for(*account, other.url()));
}

TEST(Updates, NoStoreNoCheck) {
    Updates::Setup s;
    auto updates = Updates::make(s);
    // With no store set there is nothing to ask, so the state stays at not_checked and no callback
    // is needed.
    updates->check(false, {});
    EXPECT_EQ(updates->state().kind, Check::Kind::not_checked);
}

} // namespace
} // namespace kelplugin::updates
