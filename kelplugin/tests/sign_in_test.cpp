/*
 * Runs signing in, signing out and refreshing against a local fake server and a fake clock, and
 * checks the account file and the texts shown. A sign-in asks for a link, opens its page, then
 * polls for a token until an answer, the deadline or a cancel ends it. The work happens on helper
 * threads, so a test first sets the server's answers, starts the action, calls settle() and only
 * then looks at the results. Each sign-in has a generation number, by which a result that comes
 * too late is turned away.
 */
#include "kel_testing/wait.hpp"
#include "kelplugin/account.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/store.hpp"

#include "kel_testing/fake_server.hpp"
#include "kel_testing/temp_dir.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace kelplugin::account {
namespace {

namespace fs = std::filesystem;
using kel_test::Answer;
using kel_test::FakeServer;
using kel_test::TempDir;
using namespace std::chrono_literals;

// Taken from the library's own errors, so the cases below don't depend on the wording; the Store
// test at the end pins that.
const std::string unexpected = Error::unexpected().text();
const std::string unreachable = Error::unreachable().text();
const std::string too_long = "Signing in took too long. Start again.";

// Builds the body of a refusal: "slow_down" gives {"error":"slow_down"}. The code goes in
// unescaped, so it must not contain quotes or backslashes.
std::string pending(const char* code) {
    return std::string(R"({"error":")") + code + "\"}";
}

// A fake store, a fake clock, a recording opener and an account file in a
// fresh folder.
struct Rig {
    FakeServer server;
    TempDir dir;
    testing::FakeClock clock;
    // Guards opened and opened_at while the opener writes them. Tests read both without it, which
    // is why they call settle() first.
    std::mutex lock;
    std::vector<std::string> opened;
    // Fake time at which the page was opened; -1 as long as none was.
    double opened_at = -1;
    // Lets a test act between the opening of the page and the first poll. May be left empty.
    std::function<void()> on_open;
    // Declared last, so the rig gives up its account before the server, folder and clock that the
    // account uses are destroyed.
    std::shared_ptr<Account> account;

    Rig() {
        // Requests are stamped in fake time, the same scale as opened_at, so poll_times() can
        // subtract one from the other.
        server.set_clock([c = clock] { return c.now(); });
        Account::Setup s;
        s.store = server.url();
        // The rig does not create the "Account" folder, which lets a test put a plain file in its
        // place.
        s.file = dir.path() / "Account" / "account.json";
        // Capturing this is sound because the mutex member keeps a Rig from being copied or moved.
        s.open = [this](const std::string& page) {
            {
                std::lock_guard guard(lock);
                opened.push_back(page);
                opened_at = clock.now();
            }
            // Runs after the inner block has released the lock, so a hook may take its time or
            // call back into the account without holding up readers of the list.
            if (on_open)
                on_open();
        };
        s.clock = clock.clock();
        // Requests to the fake server on a busy machine may be slow.
        s.timeouts = {1s, kel_testing::wait_deadline};
        // A fixed name, so that the body of the link request can be compared as a whole.
        s.host_name = [] { return "studio"; };
        account = Account::make(std::move(s));
    }

    // The extra keys are pasted behind a finished value, so they must begin with a comma, as in
    // ,"interval":5. The page points at the fake server itself.
    std::string link(const std::string& extra) const {
        return R"({"device_code":"dev","user_code":"ABCD","verification_uri_complete":")" +
               server.url() + R"(/verify?code=ABCD")" + extra + "}";
    }

    // Waits until every helper thread of the account has ended.
    void settle() const {
        // A helper thread holds its own shared_ptr to the account while it runs, so a count of 1
        // means that only the rig's is left. A test that keeps a copy of the pointer would never
        // get past this.
        kel_testing::wait_until([&] { return account.use_count() == 1; });
        // Reports a wait that ran out. A failed ASSERT leaves only this function, so the test
        // itself goes on.
        ASSERT_EQ(account.use_count(), 1);
    }

    // Gives nothing both when the file is missing and when its text is not a valid record.
    std::optional<Kept> kept() const {
        auto text = read_file(*account->file());
        return text ? read_kept(*text) : std::nullopt;
    }

    // Seconds from the opening of the page to each poll.
    std::vector<double> poll_times() const {
        std::vector<double> out;
        // Rounded to hundredths, so that the tiny errors of subtracting doubles don't break the
        // exact comparisons in the tests.
        for (const auto& r : server.requests("/api/v1/token"))
            out.push_back(std::round((r.time - opened_at) * 100) / 100);
        return out;
    }
};

struct Case {
    const char* name;
    std::string link_extra; // keys after "verification_uri_complete"
    // Answers to the polls, given in this order.
    std::vector<Answer> polls;
    std::optional<std::string> note; // an error note; none: signed in
    // Expected seconds from the opening of the page to each poll, one for each answer in polls.
    std::vector<double> times;
};

TEST(SignIn, TableOfStoreAnswers) {
    const std::string normal = R"(,"expires_in":600,"interval":5)";
    const Answer token =
        Answer::json(200, R"({"access_token":"tok","email":"a@b.c","artist":"Ann"})");
    const Answer pend = Answer::json(400, pending("authorization_pending"));
    // The times follow from the interval of 5: plain pending answers give polls at 5, 10 and 15.
    // Each slow_down makes the wait 5 seconds longer for good, so the waits are 5, 10 and 15 and
    // the polls come at 5, 15 and 30. An expired code and an invalid grant end with the same text
    // as a deadline that has passed.
    const Case cases[] = {
        {"pending twice, then a token", normal, {pend, pend, token}, std::nullopt, {5, 10, 15}},
        {"slow down twice",
         normal,
         {Answer::json(400, pending("slow_down")), Answer::json(400, pending("slow_down")), token},
         std::nullopt,
         {5, 15, 30}},
        {"declined",
         normal,
         {Answer::json(400, pending("access_denied"))},
         "Signing in was declined on the website.",
         {5}},
        {"expired", normal, {pend, Answer::json(400, pending("expired_token"))}, too_long, {5, 10}},
        {"invalid grant", normal, {Answer::json(400, pending("invalid_grant"))}, too_long, {5}},
        {"unknown code with a message",
         normal,
         {Answer::json(400, R"({"error":"odd","message":"Try again tomorrow."})")},
         "Try again tomorrow.",
         {5}},
        {"unknown code without a message",
         normal,
         {Answer::json(400, pending("odd"))},
         unexpected,
         {5}},
        {"refusal that is not JSON", normal, {Answer::json(500, "oops")}, unexpected, {5}},
        {"token without an email",
         normal,
         {Answer::json(200, R"({"access_token":"tok"})")},
         unexpected,
         {5}},
        // A token goes into header lines: only token characters are understood.
        {"token with a header line in it",
         normal,
         {Answer::json(200, R"({"access_token":"tok\r\nX-Injected: yes","email":"a@b.c"})")},
         unexpected,
         {5}},
        {"empty token",
         normal,
         {Answer::json(200, R"({"access_token":"","email":"a@b.c"})")},
         unexpected,
         {5}},
        {"token with a space",
         normal,
         {Answer::json(200, R"({"access_token":"to k","email":"a@b.c"})")},
         unexpected,
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no answers, requests or account file carry over from the one
        // before.
        Rig rig;
        rig.server.on("/api/v1/link", Answer::json(200, rig.link(c.link_extra)));
        for (const Answer& a : c.polls)
            rig.server.on("/api/v1/token", a);
        rig.account->sign_in();
        rig.settle();
        State s = rig.account->state();
        EXPECT_EQ(s.phase.kind, Phase::Kind::idle);
        // Has to stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(rig.opened.size(), 1u);
        EXPECT_EQ(rig.opened[0], rig.server.url() + "/verify?code=ABCD");
        auto link = rig.server.requests("/api/v1/link");
        ASSERT_EQ(link.size(), 1u);
        EXPECT_EQ(link[0].body, R"({"client":"Kelvane Rivirav","device":"studio"})");
        for (const auto& poll : rig.server.requests("/api/v1/token")) {
            // Polls name the sign-in by its device code; the user code is only for the person at
            // the page.
            EXPECT_EQ(poll.body, R"({"device_code":"dev"})");
        }
        if (c.note) {
            // The true marks the note as an error; the notice after signing out carries false.
            EXPECT_EQ(s.note, (Note{*c.note, true}));
            EXPECT_FALSE(s.email);
            EXPECT_FALSE(rig.account->token());
            // A sign-in that fails must leave no file behind, or the next start would read it.
            EXPECT_FALSE(fs::exists(*rig.account->file()));
        } else {
            EXPECT_FALSE(s.note);
            EXPECT_EQ(s.email, "a@b.c");
            EXPECT_EQ(s.artist, "Ann");
            EXPECT_EQ(rig.account->token(), "tok");
            // The file also names the store the token came from, since a token is only taken up
            // again for that same store.
            EXPECT_EQ(rig.kept(), (Kept{rig.server.url(), "a@b.c", "tok", "Ann"}));
        }
        EXPECT_EQ(rig.poll_times(), c.times);
    }
}

TEST(SignIn, ClampsTheDeadlineAndTheInterval) {
    struct Clamp {
        const char* extra;
        std::size_t polls;
        double every;
    };
    // 1800 s polled every 60 s; 60 s polled every second.
    for (const Clamp& c : {Clamp{R"(,"expires_in":100000,"interval":300)", 30, 60},
                           Clamp{R"(,"expires_in":0,"interval":0)", 60, 1}}) {
        SCOPED_TRACE(c.extra);
        Rig rig;
        rig.server.on("/api/v1/link", Answer::json(200, rig.link(c.extra)));
        // This one answer serves every poll, 30 in the first case and 60 in the second.
        rig.server.on("/api/v1/token", Answer::json(400, pending("authorization_pending")));
        rig.account->sign_in();
        rig.settle();
        auto times = rig.poll_times();
        ASSERT_EQ(times.size(), c.polls);
        // The last poll falls on the deadline itself and is still sent: 30 * 60 = 1800 in the
        // first case, 60 * 1 = 60 in the second.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], c.every * static_cast<double>(i + 1));
        EXPECT_EQ(rig.account->state().note, (Note{too_long, true}));
    }
}

TEST(SignIn, StoreGoneAfterTheCodeEndsAtTheDeadline) {
    Rig rig;
    rig.server.on("/api/v1/link", Answer::json(200, rig.link(R"(,"expires_in":0,"interval":7)")));
    // The server stops once the code has arrived but before the first poll, so every poll fails to
    // connect. Such failures don't end the sign-in; only the deadline does, and its text is the
    // one shown.
    rig.on_open = [&] { rig.server.stop(); };
    rig.account->sign_in();
    rig.settle();
    EXPECT_EQ(rig.account->state().note, (Note{too_long, true}));
    // The lifetime of 0 is raised to 60 seconds. Steps of 7 reach 56 and then 63, so the end comes
    // a little after the deadline, within the bounds below.
    double waited = rig.clock.now() - rig.opened_at;
    EXPECT_GT(waited, 60.0);
    EXPECT_LT(waited, 70.0);
}

TEST(SignIn, LinkFailures) {
    struct LinkCase {
        const char* name;
        // A function rather than a plain answer, because some answers contain the server's
        // address, which is known only once the rig of that case exists.
        std::function<Answer(const Rig&)> answer;
        std::string note;
    };
    const LinkCase cases[] = {
        {"no interval",
         [](const Rig& r) { return Answer::json(200, r.link(R"(,"expires_in":600)")); },
         unexpected},
        {"only a verification_uri",
         [](const Rig& r) {
             // The plain page address is no substitute for the complete one, which already carries
             // the code.
             return Answer::json(200, R"({"device_code":"d","user_code":"u","verification_uri":")" +
                                          r.server.url() + R"(","expires_in":600,"interval":5})");
         },
         unexpected},
        {"a page that is no web address",
         [](const Rig&) {
             // The page is handed to an opener on the user's machine, so a file address must never
             // get that far.
             return Answer::json(200, R"({"device_code":"d","user_code":"u",)"
                                      R"("verification_uri_complete":"file:///etc/passwd",)"
                                      R"("expires_in":600,"interval":5})");
         },
         unexpected},
        {"a page with white space",
         [](const Rig& r) {
             // The space sits inside the address, where it could split it into several arguments
             // for an opener.
             return Answer::json(200, R"({"device_code":"d","user_code":"u",)"
                                      R"("verification_uri_complete":")" +
                                          r.server.url() +
                                          R"(/v --x",)"
                                          R"("expires_in":600,"interval":5})");
         },
         unexpected},
        {"refused with a message",
         [](const Rig&) { return Answer::json(426, R"({"message":"Please update."})"); },
         "Please update."},
        {"refused without a message", [](const Rig&) { return Answer::json(500, "{}"); },
         unexpected},
        {"no answer", [](const Rig&) { return Answer::closed(); }, unreachable},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.server.on("/api/v1/link", c.answer(rig));
        rig.account->sign_in();
        rig.settle();
        EXPECT_EQ(rig.account->state(), (State{{}, {}, Note{c.note, true}, {}}));
        // A bad link answer ends the sign-in before the page opens, and so before any poll.
        EXPECT_TRUE(rig.opened.empty());
        EXPECT_TRUE(rig.server.requests("/api/v1/token").empty());
    }
}

TEST(SignIn, CancelWhileWaitingSendsNothingMore) {
    Rig rig;
    rig.server.on("/api/v1/link", Answer::json(200, rig.link(R"(,"expires_in":600,"interval":5)")));
    // Inside the hook the sign-in is sure to be waiting, so this is the place to check that phase.
    // Both calls come from within the opener, so the account must not hold a lock they need while
    // it calls the opener.
    rig.on_open = [&] {
        EXPECT_EQ(rig.account->state().phase,
                  (Phase{Phase::Kind::waiting, "ABCD", rig.server.url() + "/verify?code=ABCD"}));
        rig.account->cancel();
    };
    rig.account->sign_in();
    rig.settle();
    // Cancelling is no error: the state is blank again, without a note.
    EXPECT_EQ(rig.account->state(), State{});
    EXPECT_TRUE(rig.server.requests("/api/v1/token").empty());
}

TEST(SignIn, TokenArrivingAfterASignOutIsNotKept) {
    Rig rig;
    rig.server.on("/api/v1/link", Answer::json(200, rig.link(R"(,"expires_in":600,"interval":5)")));
    rig.server.on("/api/v1/token", Answer::json(200, R"({"access_token":"tok","email":"e"})"));
    // The generation that the sign-in below will take, worked out beforehand because the sign-out
    // in the hook moves the counter on.
    std::uint64_t generation = rig.account->counter() + 1;
    rig.on_open = [&] { rig.account->sign_out(); };
    rig.account->sign_in();
    rig.settle();
    // The stale sign-in may not write the file either.
    EXPECT_FALSE(rig.account->keep(generation, "tok", "e", std::nullopt));
    EXPECT_FALSE(fs::exists(*rig.account->file()));
    EXPECT_FALSE(rig.account->token());
    // The notice of the sign-out stays; the abandoned sign-in doesn't replace it with one of its
    // own.
    EXPECT_EQ(rig.account->state().note, (Note{std::string(signed_out_notice), false}));
}

// Signs the rig's account in directly.
void signed_in(Rig& rig, std::optional<std::string> artist = "Ann") {
    // The current generation is what makes keep() accept the token. Nothing is sent to the server,
    // so tests can count requests from zero.
    std::uint64_t g = rig.account->counter();
    ASSERT_TRUE(rig.account->keep(g, "tok", "a@b.c", artist));
}

TEST(SignOut, SendsTheTokenOnceAndForgetsTheFile) {
    Rig rig;
    rig.server.on("/api/v1/sign-out", Answer::json(204, ""));
    signed_in(rig);
    ASSERT_TRUE(fs::exists(*rig.account->file()));
    struct stat st {};
    ASSERT_EQ(::stat(rig.account->file()->c_str(), &st), 0);
    // Only the owner may read or write the file, since it holds the token in plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    rig.account->sign_out();
    rig.settle();
    EXPECT_FALSE(fs::exists(*rig.account->file()));
    EXPECT_EQ(rig.account->state(),
              (State{{}, {}, Note{std::string(signed_out_notice), false}, {}}));
    auto sent = rig.server.requests("/api/v1/sign-out");
    ASSERT_EQ(sent.size(), 1u);
    // The request still carries the token, although the account and the file have forgotten it by
    // the time of these checks.
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
    // Signed out already: nothing is sent.
    rig.account->sign_out();
    rig.settle();
    // Counts the requests on all paths: the one sign-out is still the only one.
    EXPECT_EQ(rig.server.requests().size(), 1u);
}

TEST(Refresh, RejectedTokenSignsOutAndAFreshAnswerIsKept) {
    Rig rig;
    // The first refresh gets this answer, the second the 401 set on the next line.
    rig.server.on("/api/v1/me", Answer::json(200, R"({"email":"a@b.c","artist":"Bea"})"));
    rig.server.on("/api/v1/me", Answer::json(401, "{}"));
    signed_in(rig);
    rig.account->refresh();
    rig.settle();
    EXPECT_EQ(rig.account->state().artist, "Bea");
    // The new artist has replaced "Ann" in the file too, not just in the shown state.
    EXPECT_EQ(rig.kept(), (Kept{rig.server.url(), "a@b.c", "tok", "Bea"}));
    EXPECT_EQ(rig.server.requests("/api/v1/me").at(0).header("Authorization"), "Bearer tok");
    rig.account->refresh();
    rig.settle();
    EXPECT_EQ(
        rig.account->state(),
        (State{{}, {}, Note{"You were signed out on the website. Sign in again.", true}, {}}));
    EXPECT_FALSE(rig.account->token());
    EXPECT_FALSE(fs::exists(*rig.account->file()));
    // Not signed in: nothing to refresh.
    rig.account->refresh();
    rig.settle();
    // Two refreshes were sent; the third, without a token, made no request.
    EXPECT_EQ(rig.server.requests("/api/v1/me").size(), 2u);
}

TEST(Forget, OldGenerationClearsTheTokenButNotTheShownState) {
    Rig rig;
    signed_in(rig);
    std::uint64_t old = rig.account->counter();
    // Moves the account on to a newer generation but keeps it signed in, so the number read above
    // is now out of date.
    rig.account->cancel();
    rig.account->forget(old, "another token");
    EXPECT_EQ(rig.account->token(), "tok"); // a token the service did not refuse stays
    rig.account->forget(old, "tok");
    EXPECT_FALSE(rig.account->token());
    EXPECT_FALSE(fs::exists(*rig.account->file()));
    // The shown state belongs to the newer generation, so an old one may drop the refused token
    // and its file but not change what is on display.
    EXPECT_EQ(rig.account->state().email, "a@b.c");
    EXPECT_FALSE(rig.account->state().note);
}

TEST(AccountFile, ReadAtCreationOnlyForThisStore) {
    TempDir dir;
    fs::path file = dir.path() / "account.json";
    // Each call creates a new account, which reads the file as it stands at that moment.
    auto make = [&] {
        Account::Setup s;
        // Nothing is sent there; the address is only compared with the one in the file.
        s.store = "http://127.0.0.1:9";
        s.file = file;
        return Account::make(std::move(s));
    };
    struct FileCase {
        const char* text;
        bool signed_in;
    };
    // Unknown keys are ignored, but the store must match to the letter, so a trailing slash is
    // enough to refuse the file. In a token the = may stand only at the end: "a-._~+/Z9==" passes
    // and "t=t" doesn't. Text after the closing brace spoils the whole record.
    const FileCase cases[] = {
        {R"({"store":"http://127.0.0.1:9","email":"e","token":"t","more":1})", true},
        {R"({"store":"http://127.0.0.1:9/","email":"e","token":"t"})", false},
        {R"({"store":"http://127.0.0.1:9","email":"e","token":""})", false},
        {R"({"store":"http://127.0.0.1:9","email":"e","token":"t\r\nX-Injected: yes"})", false},
        {R"({"store":"http://127.0.0.1:9","email":"e","token":"t=t"})", false},
        {R"({"store":"http://127.0.0.1:9","email":"e","token":"a-._~+/Z9=="})", true},
        {R"({"store":"http://127.0.0.1:9","token":"t"})", false},
        {R"({"store":"http://127.0.0.1:9","email":"e","token":"t"} x)", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(write_text(file, c.text));
        auto a = make();
        EXPECT_EQ(a->token().has_value(), c.signed_in);
        EXPECT_EQ(a->state().email.has_value(), c.signed_in);
        EXPECT_FALSE(a->state().artist);
    }
    // The file still holds the last case, which is refused. That gives the same blank state as
    // having no file, which is checked next.
    EXPECT_EQ(make()->state(), State{});
    fs::remove(file);
    EXPECT_EQ(make()->state(), State{});
}

TEST(AccountFile, WrittenPrettyWithoutAbsentArtist) {
    // A missing artist leaves the key out altogether instead of writing null.
    EXPECT_EQ(write_kept({"s", "e", "t", std::nullopt}),
              "{\n  \"store\": \"s\",\n  \"email\": \"e\",\n  \"token\": \"t\"\n}");
    // Each store has a file name of its own, so signing in to a test store doesn't overwrite the
    // usual sign-in. For a local server the name is made from host and port, without the trailing
    // slash.
    EXPECT_EQ(file_name("https://store.kelvane.com"), "account.json");
    EXPECT_EQ(file_name("http://kelvane-dev.lan:3100"), "account-staging.json");
    EXPECT_EQ(file_name("http://localhost:3000/"), "account-localhost-3000.json");
}

TEST(AccountFile, UnwritableFolderStillSignsInForTheRun) {
    Rig rig;
    // A plain file with the folder's name makes it impossible to write the account file below it.
    write_text(rig.dir.path() / "Account", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    // This also checks that keep() returns true although saving fails: the token then lasts as
    // long as the account object.
    signed_in(rig);
    std::string log = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix and leaves the reason after it open, as that depends on the system.
    EXPECT_EQ(
        log.rfind("Warning: Couldn't keep the sign-in in " + rig.account->file()->string() + ": ",
                  0),
        0u);
    EXPECT_EQ(rig.account->token(), "tok");
}

TEST(Store, Refusals) {
    EXPECT_EQ(refused(R"({"error":"x","message":"Words."})").text(), "Words.");
    EXPECT_EQ(refused(R"({"error":"x","message":""})").text(), unexpected);
    // A repeated key makes the whole body invalid, so even its good message is not shown.
    EXPECT_EQ(refused(R"({"error":"x","error":"y","message":"Words."})").text(), unexpected);
    EXPECT_EQ(refused("<html>").text(), unexpected);
    // The one place that pins the wording of these two errors; the other tests use the constants.
    EXPECT_EQ(unreachable,
              "Couldn't reach kelvane.com. Check the internet connection and try again.");
    EXPECT_EQ(unexpected, "kelvane.com answered in a way this version doesn't understand. Try "
                          "updating the plugin.");
}

} // namespace
} // namespace kelplugin::account
