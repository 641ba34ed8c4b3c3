// The library bank's record: what poll makes of each job's result, the
// play rule, and the texts the panels show.

#include "bank_fixture.hpp"

#include <fstream>
#include <stdexcept>

namespace {

using namespace bank_test;
namespace lib = kelplugin::library;
using kelplugin::library::jobs::PatchSearch;

// The name follows from the id, so "a" is named "Na". Leaving out `latest` gives an item without a
// known version, which the search test uses to show that such an item gets no entry in `newest`.
lib::Summary summary(std::string id, std::optional<std::uint32_t> latest = std::nullopt) {
    lib::Summary s;
    s.id = std::move(id);
    s.kind = "patch";
    s.name = "N" + s.id;
    s.latest_version = latest;
    return s;
}

// Waits for a job started by the test and takes what it gave.
std::optional<bank::Outcome> poll_until_idle(bank::LibraryBank& b) {
    // Keeps the last outcome seen. A poll with nothing to report leaves it alone, so an outcome
    // taken early isn't lost to the empty polls after it.
    std::optional<bank::Outcome> out;
    const auto poll = [&] {
        if (auto o = b.poll())
            out = o;
    };
    poll();
    // Waits for the search, item and work jobs only. `latest_job` is not in the condition, so a
    // test that depends on that job needs a wait of its own.
    EXPECT_TRUE(kel_testing::wait_until(
        [&] { return !b.search_job.pending() && !b.item_job.pending() && !b.work_job.pending(); },
        poll));
    return out;
}

TEST(BankPoll, SearchAnswersFillPagesAndErrorsKeepEarlierPages) {
    bank::LibraryBank b;
    // Set by hand because the job is started directly and not by the panel. Poll must clear it
    // when the answer arrives.
    b.asking = std::pair{std::string("x"), 1u};
    b.search_job.start([] {
        lib::Results r;
        // "b" has no version, so three items come in but `newest` gets two entries, a at 3 and c
        // at 7.
        r.items = {summary("a", 3), summary("b"), summary("c", 7)};
        r.total = 80;
        return PatchSearch{"x", 1, std::move(r)};
    });
    poll_until_idle(b);
    EXPECT_FALSE(b.asking);
    EXPECT_EQ(b.items.size(), 3u);
    EXPECT_EQ(b.newest, (std::map<std::string, std::uint32_t>{{"a", 3}, {"c", 7}}));

    // Page 2 of the same text fails. The three items and the total of 80 from page 1 must survive,
    // with the error shown beside them.
    b.search_job.start([] {
        return PatchSearch{"x", 2, rovivev::fail(lib::Error::unreachable())};
    });
    poll_until_idle(b);
    EXPECT_EQ(b.items.size(), 3u) << "page 1 stays";
    EXPECT_EQ(b.total, 80u);
    EXPECT_EQ(b.error, lib::Error::unreachable().text());

    // Here page 1 of another text fails. The old items belong to "x" and can't stand for "y", so
    // the list and total are cleared and `answered` moves on to "y".
    b.search_job.start([] {
        return PatchSearch{"y", 1, rovivev::fail(lib::Error::unreachable())};
    });
    poll_until_idle(b);
    EXPECT_TRUE(b.items.empty());
    EXPECT_EQ(b.total, 0u);
    EXPECT_EQ(b.answered, "y");
}

TEST(BankPoll, DetailForAnotherItemIsDropped) {
    bank::LibraryBank b;
    // The selection has moved on to "b" while the answer for "a" is still under way. Nothing of
    // the late answer may be kept: not the detail, not an error, and not its version 4 in
    // `newest`.
    b.selected = "b";
    b.item_job.start([] {
        lib::Item item;
        item.summary = summary("a", 4);
        return lib::jobs::ItemDetail{"a", item};
    });
    poll_until_idle(b);
    EXPECT_FALSE(b.detail);
    EXPECT_FALSE(b.detail_error);
    EXPECT_TRUE(b.newest.empty());
}

TEST(BankPoll, WorkResultsBecomeOutcomes) {
    struct Case {
        const char* what;
        bank::Work work;
        bank::Outcome expected;
        bool clash;
    };
    // The last value of `Downloaded` tells whether the item is to be played: with a path and true
    // the outcome is Play, with false it is only a status line. The code "module_clash" is a case
    // of its own: it fills `clash` and shows the bare message, while other failed downloads get
    // the "Couldn't download: " prefix.
    const std::vector<Case> cases = {
        {"patch to play",
         bank::work::Downloaded{"a", "Pad", std::filesystem::path("/x/Pad.json"), true},
         bank::outcome::Play{"/x/Pad.json"}, false},
        {"module",
         bank::work::Downloaded{"a", "Grain", std::filesystem::path("/m/Grain.dsp"), false},
         bank::outcome::Status{"Installed Grain", false}, false},
        {"clash",
         bank::work::Downloaded{
             "a", "Pad", rovivev::fail(lib::Error::refused("module_clash", "Grain is yours")),
             true},
         bank::outcome::Status{"Grain is yours", true}, true},
        {"failed",
         bank::work::Downloaded{"a", "Pad", rovivev::fail(lib::Error::refused("gone", "It's gone")),
                                true},
         bank::outcome::Status{"Couldn't download: It's gone", true}, false},
        {"removed", bank::work::Removed{"Pad", {}}, bank::outcome::Status{"Removed Pad", false},
         false},
        {"not removed",
         bank::work::Removed{"Pad",
                             rovivev::fail(lib::Error::refused("module_in_use", "B plays Pad"))},
         bank::outcome::Status{"Couldn't remove: B plays Pad", true}, false},
    };
    for (const Case& c : cases) {
        bank::LibraryBank b;
        b.working = "a";
        // The job holds its own copy of the work, so it doesn't reach into the table while it
        // runs.
        b.work_job.start([w = c.work] { return w; });
        auto out = poll_until_idle(b);
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(*out, c.expected) << c.what;
        EXPECT_FALSE(b.working) << c.what;
        EXPECT_EQ(b.clash.has_value(), c.clash) << c.what;
    }
}

TEST(BankPoll, JobsThatEndWithoutAnAnswerFreeTheBank) {
    bank::LibraryBank b;
    b.asking = std::pair{std::string("pad"), 1u};
    // The job throws, so no PatchSearch arrives to name its text. The "pad" expected in `answered`
    // can only come from `asking`, which poll has to read before clearing it.
    b.search_job.start([]() -> PatchSearch { throw std::runtime_error("lost"); });
    poll_until_idle(b);
    EXPECT_FALSE(b.asking);
    EXPECT_TRUE(b.error) << "shown with Try Again";
    EXPECT_EQ(b.answered, "pad");

    b.working = "a";
    b.work_job.start([]() -> bank::Work { throw std::runtime_error("lost"); });
    auto out = poll_until_idle(b);
    EXPECT_FALSE(b.working);
    ASSERT_TRUE(out);
    const auto& status = std::get<bank::outcome::Status>(*out);
    EXPECT_TRUE(status.failed);
    EXPECT_TRUE(status.text.starts_with("Couldn't download: ")) << status.text;

    // Calling `remove` first makes the bank treat the work as a removal. The same exception then
    // reads "Couldn't remove: " where it read "Couldn't download: " above.
    b.remove(bank::Shown{});
    b.work_job.start([]() -> bank::Work { throw std::runtime_error("lost"); });
    out = poll_until_idle(b);
    ASSERT_TRUE(out);
    EXPECT_TRUE(std::get<bank::outcome::Status>(*out).text.starts_with("Couldn't remove: "));
}

TEST_F(BankTest, PlayLoadsOnlyWhatIsInstalledAndCurrent) {
    const std::filesystem::path file = dir.path() / "Pad.json";
    std::ofstream(file) << "{}";
    lib::Installed entry;
    entry.item = "a";
    entry.kind = "patch";
    entry.version = 9;
    entry.path = file;
    b.installed_items = {entry};
    bank::Shown pad;
    pad.id = "a";
    pad.kind = "patch";

    auto out = b.play(pad);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::get<bank::outcome::Play>(*out).path, file);
    EXPECT_FALSE(b.working);

    // With version 9 installed, `newer` gives nothing while no version is known and nothing for an
    // equal 9, but gives 10 once 10 is known. An item that isn't installed has no newer version
    // either.
    EXPECT_FALSE(b.newer("a"));
    b.newest["a"] = 9;
    EXPECT_FALSE(b.newer("a"));
    b.newest["a"] = 10;
    EXPECT_EQ(b.newer("a"), 10u);
    EXPECT_FALSE(b.newer("other"));

    // A newer version: a download, to be played.
    EXPECT_FALSE(b.play(pad));
    EXPECT_EQ(b.working, "a");
    b.download(bank::Shown{.id = "other"}, true, false);
    EXPECT_EQ(b.working, "a") << "one download at a time";
    poll_until_idle(b); // nothing is served: it fails, and the index is read again
    // Puts the entry back, since reading the index again replaced the list set by hand.
    b.installed_items = {entry};

    // An installed, current module plays nothing and asks nothing.
    b.newest.clear();
    // `newest` was cleared just before, so version 9 counts as current again. The folder is
    // created because an entry whose path is missing would be downloaded.
    b.installed_items[0].kind = "bundle";
    std::filesystem::create_directory(dir.path() / "Bundle");
    b.installed_items[0].path = dir.path() / "Bundle";
    pad.kind = "bundle";
    EXPECT_FALSE(b.play(pad));
    EXPECT_FALSE(b.working);

    // A patch whose file is gone is downloaded again.
    std::filesystem::remove(file);
    b.installed_items[0].kind = "patch";
    b.installed_items[0].path = file;
    pad.kind = "patch";
    EXPECT_FALSE(b.play(pad));
    EXPECT_EQ(b.working, "a");
    // Lets the download end before the fixture's service and folder go away.
    poll_until_idle(b);
}

TEST(BankTexts, WhatTheRowsAndCardSay) {
    // A space becomes "+", the slash "%2F", and "ü" its two UTF-8 bytes "%C3%BC". Letters, digits
    // and "-._~" stay as they are.
    EXPECT_EQ(bank::encode("a b/ü-._~Z9"), "a+b%2F%C3%BC-._~Z9");
    EXPECT_EQ(bank::site_path(""), "/library");
    EXPECT_EQ(bank::site_path("a b&c"), "/library?q=a+b%26c");
    EXPECT_EQ(bank::rating_text(4.5, 12), "★ 4.5 (12)");
    EXPECT_EQ(bank::downloads_text(1), "1 download");
    EXPECT_EQ(bank::downloads_text(12), "12 downloads");
    // Only the hyphens after "CC" and before the version turn into spaces; the one inside "BY-SA"
    // stays.
    EXPECT_EQ(bank::licence_label("CC-BY-SA-4.0"), "CC BY-SA 4.0");
    EXPECT_EQ(bank::licence_label("MIT"), "MIT");

    lib::Summary s = summary("a");
    s.author = {"u1", "Ann"};
    s.format = "Modern";
    bank::Shown shown = bank::Shown::of(s);
    EXPECT_EQ(shown.format, bank::Format::none) << "format words are lower case";
    EXPECT_EQ(shown.summary, "");
    EXPECT_FALSE(shown.rating);
    EXPECT_EQ(shown.line(), "Ann");
    s.format = "legacy";
    s.type = "Pad";
    s.kind = "faust";
    s.rating = {4.0, 1};
    shown = bank::Shown::of(s);
    // Parts that are absent are skipped, which is why the line above was just "Ann". The facts
    // text leaves out the kind and the author.
    EXPECT_EQ(shown.line(), "Faust module · Pad · Legacy · Ann");
    EXPECT_EQ(bank::figures_text(shown), "★ 4.0 from 1 review · 0 downloads");
    EXPECT_EQ(bank::facts_text(shown), "Pad · Legacy");

    lib::Version v;
    v.number = 1;
    EXPECT_EQ(bank::version_text(v), "first version");
    // Only the first line of the changelog is shown, cut before the carriage return. A yanked
    // status then wins over the changelog.
    v.changelog = "Brighter\r\nand more";
    EXPECT_EQ(bank::version_text(v), "Brighter");
    v.status = "yanked";
    EXPECT_EQ(bank::version_text(v), "taken back");
}

// The detail card's main button. An entry whose files are gone used to offer a
// download even when a newer version was out.
TEST(BankTexts, MainButtonByTheFirstStateThatApplies) {
    struct Case {
        bool busy, installed, newer, there;
        std::string_view patch, module;
    };
    // The order of the checks matters: busy beats everything, then a newer version, then whether
    // the entry is installed with its files there. So the first row offers an update although the
    // files are gone, and the last, with no newer version, a plain download. An installed, current
    // module gets an empty label, as there is nothing to play.
    const Case cases[] = {
        {false, true, true, false, "Update and Play", "Update"},
        {true, true, true, true, "Downloading…", "Downloading…"},
        {false, false, false, false, "Download and Play", "Download"},
        {false, true, true, true, "Update and Play", "Update"},
        {false, true, false, true, "Play", ""},
        {false, true, false, false, "Download and Play", "Download"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bank::play_label(c.busy, c.installed, c.newer, c.there, false), c.patch);
        EXPECT_EQ(bank::play_label(c.busy, c.installed, c.newer, c.there, true), c.module);
    }
}

} // namespace
