// The community module list: one search per pause in typing, what a click
// does for each state of a module, the download's outcomes, and a long hover
// text inside the window.

#include "kel_testing/wait.hpp"
#include "kelplugin/editor/library_modules.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/testing/ink.hpp"
#include "kelvane_ui/testing/texts.hpp"
#include "rovivev/manifest.hpp"
#include "ruvazidiv/platform.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace gui = kelvane_ui::gui;
namespace lib = kelplugin::library;
namespace mods = kelplugin::editor::library_modules;
using kel_test::Answer;
using kelvane_ui::testing::FrameDriver;

// A list with its own data folder and its own library service. Members are constructed in the
// order they are declared, so `dir` and `service` must stay above the two environment variables,
// which take their values from them, and `list` below them, so that it starts with both set.
class ModuleList : public testing::Test {
protected:
    ModuleList()
        : data_env("KELVANE_DATA_DIR", dir.path().string()),
          library_env("KELVANE_LIBRARY_URL", service.base()) {}

    // Every frame passes the current `search`, so a test types by changing that string and drawing
    // again. What a click hands over is collected in `picks`.
    void frame(std::vector<gui::Event> events = {}) {
        driver.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            if (auto p = list.show(ui, rect, search))
                picks.push_back(std::move(*p));
        });
    }
    // Frames until no job runs (or the shared deadline has passed), and one more.
    void settle() {
        EXPECT_TRUE(kel_testing::wait_until(
            [&] { return !list.search_job.pending() && !list.download_job.pending(); },
            [&] { frame(); }))
            << "a job of the list still runs";
        // The loop may stop as soon as neither job is pending, so one more frame draws the list in
        // that finished state.
        frame();
    }

    kel_test::TempDir dir;
    library_test::Service service;
    kel_test::ScopedEnv data_env;
    kel_test::ScopedEnv library_env;
    FrameDriver driver{{600, 600}};
    mods::LibraryModules list;
    std::string search;
    std::vector<mods::Picked> picks;
    const gui::Rect rect{{10, 10}, {410, 590}};
};

// The name is the same for every summary, which is why the status texts checked below begin with
// or contain "Grain". `platforms` stays unset, and that counts as playing here.
lib::Summary module(std::string id, std::string kind) {
    lib::Summary s;
    s.id = std::move(id);
    s.kind = std::move(kind);
    s.name = "Grain";
    return s;
}

TEST_F(ModuleList, TypingSendsOneSearchAndAFailedOneOffersTryAgain) {
    // The same body answers the request of each module kind, yet the list must end up with one
    // result, not four.
    service.on("items", Answer::json(200, R"({"items":[{"id":"c1","kind":"composite",)"
                                          R"("name":"Osc Pair"}],"total":1})"));
    frame();
    for (std::string_view typed : {"o", "os", "osc"}) {
        search = typed;
        frame();
    }
    // Three frames with three different texts, and no request yet: the search waits until the text
    // stops changing.
    EXPECT_TRUE(service.requests("items").empty());
    // These frames with unchanged text are the pause in typing. Calling settle() straight away
    // could find no job pending and return before the search had begun.
    for (int i = 0; i < 20; ++i)
        frame();
    settle();
    const auto asked = service.requests("items");
    // One search makes four requests, one for each kind. A search for every letter typed would
    // make twelve here.
    ASSERT_EQ(asked.size(), 4u) << "one search: each of the four module kinds once";
    for (const auto& r : asked)
        EXPECT_NE(r.path.find("q=osc"), std::string::npos) << r.path;
    ASSERT_EQ(list.results.size(), 1u);
    // `answered` holds the text the results belong to, so it must be the last one typed.
    EXPECT_EQ(list.answered, "osc");
}

TEST_F(ModuleList, ClicksFollowTheModulesState) {
    // No build for this computer: nothing is downloaded.
    lib::Summary foreign = module("f1", "compiled");
    // A list that lacks this computer's platform rules the module out. The click then returns
    // nothing, starts no job and leaves a failure text in `status`.
    foreign.platforms = std::vector<std::string>{"no-such-platform"};
    EXPECT_FALSE(list.clicked(foreign));
    EXPECT_FALSE(list.downloading);
    ASSERT_TRUE(list.status);
    EXPECT_TRUE(list.status->starts_with("Grain has no build for ")) << *list.status;
    EXPECT_TRUE(list.status_failed);

    // An installed module the engine knows is handed over at once.
    const std::filesystem::path file = dir.path() / "grain.dsp";
    // The content plays no part while the file counts as an installed Faust module. It matters at
    // the end of the test, where the same file is read as a composite and "x" is no definition.
    std::ofstream(file) << "x";
    lib::Installed entry;
    entry.item = "k1";
    entry.kind = "faust";
    entry.version = 3;
    entry.path = file;
    list.installed = std::vector{entry};
    lib::Summary known = module("k1", "faust");
    known.module = "kel/VCO";
    auto made = list.clicked(known);
    ASSERT_TRUE(made);
    // This compares pointers: the click must hand over the manifest's own entry, not an equal
    // copy. The next check shows that a click that succeeds also clears the failure text the
    // foreign module left.
    EXPECT_EQ(std::get<const rovivev::spec::Spec*>(*made), rovivev::manifest::spec("kel/VCO"));
    EXPECT_FALSE(list.status);

    // A newer version in the library: the click downloads it.
    known.latest_version = 4;
    // Version 3 is installed and the library has 4, so the click returns nothing for now and
    // `downloading` holds the item's id.
    EXPECT_FALSE(list.clicked(known));
    EXPECT_EQ(list.downloading, "k1");
    // The download uses the test's service and folder, so it is waited out here, before either of
    // them is destroyed.
    settle();

    // An installed composite that is no definition says why.
    lib::Summary comp = module("c1", "composite");
    // picked() is called directly, without a click. Its result is a variant, and the string
    // alternative carries the reason for a failure.
    const auto not_a_def = mods::picked(comp, file);
    ASSERT_TRUE(std::holds_alternative<std::string>(not_a_def));
    EXPECT_TRUE(std::get<std::string>(not_a_def).starts_with("Grain doesn't read: "));
}

TEST_F(ModuleList, DownloadOutcomes) {
    struct Case {
        const char* what;
        mods::Done done;
        std::optional<std::string> status;
        bool conflict;
    };
    lib::Summary bundle = module("b1", "bundle");
    bundle.vendor = "Acme";
    // A path is a success. A refusal with the code `module_clash` sets `conflict` and leaves the
    // status empty, so "Yours" is not shown there; another refusal puts its own text after
    // "Couldn't download Grain: ".
    const std::vector<Case> cases = {
        {"bundle",
         {bundle, std::filesystem::path("/m/b")},
         "Grain's modules are in your modules folder: Add module lists them under Third Party "
         "Modules, Acme.",
         false},
        {"clash",
         {module("c", "faust"), rovivev::fail(lib::Error::refused("module_clash", "Yours"))},
         std::nullopt,
         true},
        {"failed",
         {module("c", "faust"), rovivev::fail(lib::Error::refused("gone", "Gone"))},
         "Couldn't download Grain: Gone",
         false},
    };
    // A new list for each case, so that no status or conflict carries over from the one before.
    for (const Case& c : cases) {
        mods::LibraryModules m;
        // Set by hand, since no click started this job. take() has to clear it whatever the
        // outcome.
        m.downloading = c.done.item.id;
        m.download_job.start([d = c.done] { return d; });
        EXPECT_TRUE(
            kel_testing::wait_until([&] { return !m.download_job.pending(); }, [&] { m.take(1); }));
        // Called once more, so that the checks don't depend on whether a take() ran after the job
        // ended. A further call must leave the outcome as it was.
        m.take(1);
        EXPECT_FALSE(m.downloading) << c.what;
        EXPECT_EQ(m.status, c.status) << c.what;
        EXPECT_EQ(m.conflict.has_value(), c.conflict) << c.what;
    }

    // A job that ends without a result frees the list for the next download.
    // (No real download is started: its thread would outlive the test.)
    mods::LibraryModules m;
    m.downloading = "x";
    // The exception means that no `Done` arrives, and with it no item name. The text can therefore
    // only be checked up to "Couldn't download".
    m.download_job.start([]() -> mods::Done { throw std::runtime_error("lost"); });
    EXPECT_TRUE(
        kel_testing::wait_until([&] { return !m.download_job.pending(); }, [&] { m.take(1); }));
    EXPECT_FALSE(m.downloading);
    ASSERT_TRUE(m.status);
    EXPECT_TRUE(m.status->starts_with("Couldn't download"));
}

// A module whose summary is 200 characters long, hovered in a window of 1280 ×
// 720: the hover text wraps, and all of it lies inside the window.
TEST_F(ModuleList, AHoverTextStaysInsideTheWindow) {
    const std::string summary = kelvane_ui::testing::wide_summary();
    service.on("items", Answer::json(200, R"({"items":[{"id":"g1","kind":"faust",)"
                                          R"("name":"Grain Cloud","summary":")" +
                                              summary + R"("}],"total":1})"));
    kelvane_ui::snapshot::Snapshot snap(1280, 720, 1);
    kelvane_ui::theme::install(snap.context());
    // The list ends 12 short of the right edge of the window, so a long line that starts at a row
    // has to wrap or move left to fit.
    const gui::Rect at{{860, 80}, {1268, 700}};
    // This hides the fixture's frame(): it draws through the snapshot and returns the picture,
    // with the pointer where the caller puts it.
    auto frame = [&](gui::Vec2 pointer) {
        return snap.run({gui::event::PointerMoved{pointer}}, [&](gui::Ui& ui) {
            if (auto p = list.show(ui, at, search))
                picks.push_back(std::move(*p));
        });
    };
    // Left of the list, which begins at 860, so no row is hovered.
    const gui::Vec2 away{40, 700};
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return !list.results.empty(); }, [&] { frame(away); }))
        << "no results";
    // The first row lies under the list's heading.
    const gui::Vec2 row{at.left() + 60, at.top() + 16 + 11};
    kelvane_ui::snapshot::Picture hovered;
    kelvane_ui::snapshot::Picture left;
    // The pointer rests on the row at (920, 107) for several passes, as a hover text need not show
    // in the first one. The last picture is kept.
    for (int pass = 0; pass < 4; ++pass)
        hovered = frame(row);
    for (int pass = 0; pass < 4; ++pass)
        left = frame(away);
    // The two pictures differ only in where the pointer is, so what remains between them is what
    // hovering changed.
    const auto tip = kelvane_ui::testing::Ink::between(hovered, left);
    const auto shown = tip.bounds(tip.all());
    ASSERT_TRUE(shown) << "nothing shows on hover";
    // A picture holds nothing beyond its edges, so text that runs out of the window would show as
    // ink that reaches an edge. That is why touching one fails too.
    EXPECT_GT(shown->left(), 0);
    EXPECT_LT(shown->right(), 1280) << "the hover text reaches the window's right edge";
    EXPECT_LT(shown->bottom(), 720);
    // Under the row, the hover text's lines.
    const auto lines = tip.bands({{shown->left() + 3, row.y + 14}, {shown->right() - 3, 720}});
    EXPECT_GE(lines.size(), 5u) << "the summary is not wrapped";
}

// An unset list and an empty one mean different things. Unset gives no text and the module plays
// here; empty reads "no platform" and it doesn't.
TEST(ModulePlatforms, Names) {
    lib::Summary s;
    EXPECT_FALSE(mods::platforms(s));
    EXPECT_TRUE(mods::plays_here(s));
    s.platforms = std::vector<std::string>{};
    EXPECT_EQ(mods::platforms(s), "no platform");
    EXPECT_FALSE(mods::plays_here(s));
    s.platforms = std::vector<std::string>{std::string(ruvazidiv::platform())};
    EXPECT_TRUE(mods::plays_here(s));
}

} // namespace
