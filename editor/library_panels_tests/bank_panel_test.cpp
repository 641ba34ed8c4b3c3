// The library bank's panel: searching while typing, More, Try Again, the
// Installed tab, and a double-click that downloads and plays.

#include "bank_fixture.hpp"

namespace {

using namespace bank_test;
using kel_test::Answer;

// For a path without "?", `find` gives npos, and adding 1 wraps to 0, so the whole path comes
// back.
std::string query_of(const kel_test::Recorded& r) {
    return r.path.substr(r.path.find('?') + 1);
}

TEST_F(BankTest, TypingSendsOneSearchAfterAQuietMomentAndMoreAsksTheNextPage) {
    // Two answers are queued, the first for page 1 and the second for page 2. `results` numbers
    // its ids from a1 each time, so "Pad Three" repeats the id a1 and is still appended as a third
    // item.
    service.on("items", Answer::json(200, results({"Pad One", "Pad Two"}, 3)));
    service.on("items", Answer::json(200, results({"Pad Three"}, 3)));
    frame();
    for (std::string_view typed : {"p", "pa", "pad"}) {
        search = typed;
        frame();
    }
    // The frames between the three texts take too little input time to end the quiet moment, so
    // nothing has been sent yet.
    EXPECT_TRUE(service.requests("items").empty());
    wait(0.3);
    settle();
    auto asked = service.requests("items");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(query_of(asked[0]), "kind=patch&page=1&per_page=50&q=pad");
    ASSERT_EQ(b.items.size(), 2u);
    EXPECT_EQ(b.total, 3u);
    EXPECT_EQ(b.answered, "pad");
    EXPECT_EQ(b.newest.at("a1"), 2u);

    // "More" sits under the two rows.
    const gui::Vec2 more{body.left() + (body.width() - 280) / 2, body.top() + 4 + 80 + 18};
    frame({FrameDriver::move(more)});
    frame(FrameDriver::click(more));
    settle();
    asked = service.requests("items");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(query_of(asked[1]), "kind=patch&page=2&per_page=50&q=pad");
    ASSERT_EQ(b.items.size(), 3u);
    EXPECT_EQ(b.items[2].name, "Pad Three");
    EXPECT_EQ(b.page, 2u);
}

TEST_F(BankTest, FailedSearchShowsTryAgainWhichAsksOnceMore) {
    service.on("items", Answer::json(500, R"({"error":"down","message":"Down for a moment"})"));
    service.on("items", Answer::json(200, results({"Pad"}, 1)));
    // The search box is empty here: an empty text is searched too after the quiet moment.
    wait(0.3);
    settle();
    EXPECT_EQ(b.error, "Down for a moment");
    wait(0.5);
    EXPECT_EQ(service.requests("items").size(), 1u) << "a failed text is not asked again by itself";

    // "Try Again" sits below the one-line message.
    const gui::Vec2 again{body.left() + 12 + 50, body.top() + 10 + 11 + 10 + 13};
    frame({FrameDriver::move(again)});
    frame(FrameDriver::click(again));
    settle();
    EXPECT_EQ(service.requests("items").size(), 2u);
    EXPECT_FALSE(b.error);
    ASSERT_EQ(b.items.size(), 1u);
}

TEST_F(BankTest, DoubleClickDownloadsThePatchAndPlaysIt) {
    service.on("items", Answer::json(200, results({"Pad"}, 1)));
    service.package("a1", "latest",
                    R"({"kind":"patch","item":"a1","name":"Pad","author":"Ann","version":2,)"
                    R"("patch":{"name":"Pad"}})");
    // Selecting the row also asks for the item's detail, so that needs an answer besides the
    // package.
    service.on("items/a1", Answer::json(200, R"({"id":"a1","name":"Pad"})"));
    wait(0.3);
    settle();
    ASSERT_EQ(b.items.size(), 1u);
    frame({FrameDriver::move(row(0))});
    // Two clicks on the same row in successive frames make the double-click. They must give one
    // Play outcome, not two.
    frame(FrameDriver::click(row(0)));
    frame(FrameDriver::click(row(0)));
    settle();
    EXPECT_EQ(b.selected, "a1");
    ASSERT_EQ(outcomes.size(), 1u);
    const auto* play = std::get_if<bank::outcome::Play>(&outcomes[0]);
    ASSERT_TRUE(play);
    EXPECT_TRUE(play->path.string().ends_with("/Ann/Pad.json")) << play->path;
    EXPECT_TRUE(std::filesystem::exists(play->path));
    ASSERT_EQ(b.installed_items.size(), 1u) << "the index is read again after the download";
    EXPECT_FALSE(b.working);

    // Installed and current: playing it again loads the file without asking.
    const std::size_t asked = service.hits();
    auto again = b.play(bank::Shown::of(b.items[0]));
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<bank::outcome::Play>(*again).path, play->path);
    EXPECT_FALSE(b.work_job.pending());
    EXPECT_EQ(service.hits(), asked);
}

TEST_F(BankTest, InstalledTabListsTheIndexWithoutSearching) {
    frame();
    b.installed_tab = true;
    wait(0.5);
    EXPECT_TRUE(service.requests("items").empty());

    kelplugin::library::Installed mod;
    mod.item = "m1";
    mod.kind = "faust";
    mod.name = "grain";
    mod.author = "Bo";
    // A copy of the module, so all three entries share the author "Bo", which the filter below
    // relies on.
    kelplugin::library::Installed pad = mod;
    pad.item = "p1";
    pad.kind = "patch";
    pad.name = "Grain Pad";
    kelplugin::library::Installed same_name = pad;
    same_name.item = "p2";
    same_name.name = "GRAIN PAD";
    // Written with "grain" in the middle, so the expected order shows that the list is sorted by
    // name without regard to case and not left in file order.
    ASSERT_TRUE(
        kelplugin::library::Index::write(std::vector{pad, mod, same_name}, places().index_file));
    // The index was written behind the bank's back, so it has to be read again.
    b.reread();
    std::vector<std::string> names;
    for (const auto* e : b.installed("  "))
        names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"grain", "Grain Pad", "GRAIN PAD"}));
    // The words may match in different fields: "bo" is the author and "pad" is in the name. The
    // module "grain" lacks "pad", which leaves two. A filter of blanks alone, as above, hides
    // nothing.
    EXPECT_EQ(b.installed("bo pad").size(), 2u);
    EXPECT_TRUE(b.installed("zzz").empty());
}

} // namespace
