// The save card: who may publish, the request it builds, and the card itself
// driven headless by clicks and keys.

#include "save_layout.hpp"

#include "kel_testing/wait.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace gui = kelvane_ui::gui;
namespace lib = kelplugin::library;
namespace save = kelplugin::editor::save_panel;
using kelvane_ui::testing::FrameDriver;
using save_test::SaveLayout;

lib::Me me(std::string id, bool can_share, std::optional<lib::Reason> reason = std::nullopt) {
    return {std::move(id), std::nullopt, can_share, std::move(reason)};
}

// The author id decides whether the item is the user's own. Version 3 is the base for the "Version
// 4" label checked further down.
lib::Installed installed(std::string author_id) {
    lib::Installed entry;
    entry.item = "it-9";
    entry.name = "Glass Pad";
    entry.author_id = std::move(author_id);
    entry.version = 3;
    entry.path = "/patches/Glass Pad.json";
    return entry;
}

// Several rows meet more than one rule, and it is the order that they test. A patch of Clavia's is
// refused even to an account that may publish, and a missing token asks for a sign-in even when
// the check has failed.
TEST(SaveSharing, FirstRuleThatHoldsDecides) {
    const struct {
        const char* what;
        bool clavias;
        save::Standing standing;
        bool token;
        save::Sharing expected;
    } cases[] = {
        {"a factory patch of the outside maker, even when allowed", true, me("u1", true), true,
         save::sharing::Refused{"Clavia's own patches can't be published", false}},
        {"nobody signed in", false, std::monostate{}, false, save::sharing::SignIn{}},
        {"a failed check without a token", false, save::Failed{"down"}, false,
         save::sharing::SignIn{}},
        {"the check still running", false, std::monostate{}, true, save::sharing::Checking{}},
        {"the check failed", false, save::Failed{"Couldn't reach it."}, true,
         save::sharing::Refused{"Couldn't reach it.", false}},
        {"allowed", false, me("u1", true), true, save::sharing::Allowed{}},
        {"refused without a reason", false, me("u1", false), true,
         save::sharing::Refused{"This account can't publish yet", false}},
        {"refused with an empty message", false, me("u1", false, lib::Reason{"other", ""}), true,
         save::sharing::Refused{"This account can't publish yet", false}},
        {"refused for want of an artist name", false,
         me("u1", false, lib::Reason{"no_artist_name", "Set an artist name first."}), true,
         save::sharing::Refused{"Set an artist name first.", true}},
    };
    for (const auto& c : cases) {
        save::SavePanel panel;
        panel.clavias = c.clavias;
        panel.me = c.standing;
        const save::Sharing got = panel.sharing(c.token);
        // The alternative is compared first and a mismatch ends the test, so the std::get below
        // can't throw. Only a refusal carries values to compare.
        ASSERT_EQ(got.index(), c.expected.index()) << c.what;
        if (const auto* refused = std::get_if<save::sharing::Refused>(&got)) {
            const auto& want = std::get<save::sharing::Refused>(c.expected);
            EXPECT_EQ(refused->text, want.text) << c.what;
            EXPECT_EQ(refused->no_artist, want.no_artist) << c.what;
        }
    }
    // The dots at the end are dropped here and not in sharing(), which keeps the one in "Couldn't
    // reach it." above.
    EXPECT_EQ(save::refusal_text("Set an artist name first..."), "Set an artist name first");
}

TEST(SaveRequest, BuiltFromTheFields) {
    // The defaults describe a plain save, so each row names only what differs. Designated
    // initialisers must follow the order of the members, so a new member goes where the rows can
    // still name it in order.
    struct Case {
        const char* what;
        std::string name = "  Warm  ";
        std::string type = " Pad ";
        bool publishing = false;
        // Ticked by default, because publishing without the terms yields no request at all. That
        // case is checked after the loop.
        bool terms = true;
        std::size_t licence = 0;
        save::Standing standing = std::monostate{};
        std::optional<lib::Installed> entry;
        bool new_version = true;
        // Expected.
        std::string out_name = "Warm";
        std::string out_type = "Pad";
        // This also says whether the request should publish: a row without a licence expects no
        // publish part.
        std::optional<std::string> licence_id;
        std::optional<std::string> item;
        std::string changes;
    };
    // Licence 0 is CC-BY-4.0, 1 is CC-BY-SA-4.0 and 2 is CC0-1.0; an index of 7 falls back to the
    // last. A new version needs the box ticked and an author id equal to the account's and not
    // empty: in the last row both ids are "", which are equal, and still a new item results.
    const Case cases[] = {
        {.what = "trimmed values, no publishing"},
        {.what = "blank name and type",
         .name = "   ",
         .type = "  ",
         .out_name = "Patch",
         .out_type = ""},
        {.what = "a new item",
         .publishing = true,
         .licence = 1,
         .standing = me("u1", true),
         .licence_id = "CC-BY-SA-4.0"},
        {.what = "the last licence",
         .publishing = true,
         .licence = 2,
         .standing = me("u1", true),
         .licence_id = "CC0-1.0"},
        {.what = "an index past the table",
         .publishing = true,
         .licence = 7,
         .standing = me("u1", true),
         .licence_id = "CC0-1.0"},
        {.what = "a new version of the user's own item",
         .publishing = true,
         .standing = me("u1", true),
         .entry = installed("u1"),
         .licence_id = "CC-BY-4.0",
         .item = "it-9",
         .changes = "Brighter"},
        {.what = "the version unticked",
         .publishing = true,
         .standing = me("u1", true),
         .entry = installed("u1"),
         .new_version = false,
         .licence_id = "CC-BY-4.0"},
        {.what = "someone else's item",
         .publishing = true,
         .standing = me("u1", true),
         .entry = installed("u2"),
         .licence_id = "CC-BY-4.0"},
        {.what = "an account without an id",
         .publishing = true,
         .standing = me("", true),
         .entry = installed(""),
         .licence_id = "CC-BY-4.0"},
    };
    for (const Case& c : cases) {
        save::SavePanel panel;
        panel.name = c.name;
        panel.type = c.type;
        panel.terms = c.terms;
        panel.licence = c.licence;
        panel.me = c.standing;
        panel.installed = c.entry;
        panel.new_version = c.new_version;
        // Set for every row, although only one expects it back. The text goes along with a new
        // version, trimmed, and is left out for a new item.
        panel.changes = "  Brighter \n";
        const auto request = panel.saving("Ann", c.publishing);
        ASSERT_TRUE(request) << c.what;
        const auto& s = std::get<save::request::Save>(*request);
        EXPECT_EQ(s.name, c.out_name) << c.what;
        EXPECT_EQ(s.type, c.out_type) << c.what;
        EXPECT_EQ(s.author, "Ann") << c.what;
        ASSERT_EQ(s.publish.has_value(), c.licence_id.has_value()) << c.what;
        if (!s.publish)
            continue;
        EXPECT_EQ(s.publish->licence, *c.licence_id) << c.what;
        EXPECT_EQ(s.publish->item, c.item) << c.what;
        EXPECT_EQ(s.publish->changes, c.changes) << c.what;
    }

    // `terms` is not ticked in a new panel. saving() then returns nothing and sets `terms_needed`
    // itself, which is how the card knows to point at the box.
    save::SavePanel panel;
    EXPECT_FALSE(panel.saving("", true)) << "publishing needs the terms";
    EXPECT_TRUE(panel.terms_needed);
}

TEST(SaveCardHeight, GrowsWithThePublishRows) {
    save::SavePanel panel;
    // The publish rows add 72, and the row for a new version another 34: 334, 406, 440. Owning the
    // installed item adds nothing while publishing is off, as the last height shows.
    EXPECT_EQ(panel.height(false), 334);
    EXPECT_EQ(panel.height(true), 406);
    panel.me = me("u1", true);
    panel.installed = installed("u1");
    EXPECT_EQ(panel.height(true), 440);
    EXPECT_EQ(panel.height(false), 334);
    // The label names the version to come, so the installed 3 reads as 4.
    EXPECT_EQ(save::version_label(*panel.installed), "Version 4 of “Glass Pad”");
}

TEST(SaveCardTexts, AuthorHintFollowsTheAccount) {
    // The hint is a link while the user still has something to do on the site, and plain text once
    // an artist name is set.
    const struct {
        save::Signed account;
        save::Hint hint;
    } cases[] = {
        {{}, {"sign in to kelvane.com to sign your patches", true}},
        {{"a@b.c", std::nullopt, true},
         {"set an artist name on your account at kelvane.com", true}},
        {{"a@b.c", "Ann", true}, {"your artist name at kelvane.com", false}},
    };
    for (const auto& c : cases) {
        const save::Hint hint = save::author_hint(c.account);
        EXPECT_EQ(hint.text, c.hint.text);
        EXPECT_EQ(hint.link, c.hint.link);
    }
    EXPECT_EQ(save::format_name(rovivev::patch::Format::mixed), "Mixed");
    EXPECT_EQ(save::format_description(rovivev::patch::Format::legacy), "only Legacy modules");
}

// Drives the card through real frames and collects its requests. `account` and `panel.me` are
// separate: the first supplies the name that signs, the second the right to publish.
class SaveCard : public testing::Test {
protected:
    FrameDriver driver{{1200, 700}};
    save::SavePanel panel;
    rovivev::patch::Patch patch;
    save::Signed account;
    std::vector<save::SaveRequest> requests;

    void SetUp() override {
        patch.author = "Patch Author";
        panel.reopen("Warm Pad", "lead", std::nullopt, false);
        // layout() works from `panel.inner`, so the card is drawn once before a test asks where
        // anything lies.
        frame();
    }
    void frame(std::vector<gui::Event> events = {}) {
        driver.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            // A closed card is no longer drawn, so the frames after a save or a cancel can't add a
            // second request.
            if (!panel.open)
                return;
            if (auto r = panel.show(ui, &patch, account))
                requests.push_back(std::move(*r));
        });
    }
    // The pointer arrives a frame before the press, so the widget is already hovered when it
    // comes. The frame after it lets the card show the result.
    void click(gui::Vec2 at) {
        frame({FrameDriver::move(at)});
        frame(FrameDriver::click(at));
        frame();
    }
    // Built anew for each call, because the card's rectangle changes when rows appear.
    SaveLayout layout() const { return {panel.inner}; }
};

TEST_F(SaveCard, TheNameFieldTakesTheFocusWhenTheCardOpens) {
    frame();
    // One typed character replaces "Warm Pad" entirely, which shows both the focus and the
    // selection.
    frame({FrameDriver::text("!")});
    EXPECT_EQ(panel.name, "!") << "the whole name is selected";
}

TEST_F(SaveCard, TypeWordsAndEnterInTheNameField) {
    EXPECT_EQ(panel.name, "Warm Pad");
    click(layout().type_word("Pad"));
    EXPECT_EQ(panel.type, "Pad");
    ASSERT_TRUE(requests.empty());

    click(layout().name_field());
    // After the click the text is added at the end instead of replacing the name. The field then
    // holds "Warm Pad 2 " and the request drops the last space.
    frame({FrameDriver::text(" 2 ")});
    frame({FrameDriver::key(gui::Key::Enter)});
    frame();
    ASSERT_EQ(requests.size(), 1u);
    const auto& s = std::get<save::request::Save>(requests[0]);
    EXPECT_EQ(s.name, "Warm Pad 2");
    EXPECT_EQ(s.type, "Pad");
    EXPECT_EQ(s.author, "Patch Author") << "without an artist name the patch's author signs";
    EXPECT_FALSE(s.publish);
    EXPECT_FALSE(panel.open);
}

TEST_F(SaveCard, SignedOutCannotPublishAndAsksToSignIn) {
    // `account` and `panel.me` are still empty here, which is the signed-out state.
    click(layout().publish_box());
    EXPECT_FALSE(panel.publish) << "the checkbox is disabled";
    click(layout().publish_hint());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<save::request::SignIn>(requests[0]));
    EXPECT_FALSE(panel.open);
}

TEST_F(SaveCard, PublishingNeedsTheTermsThenCarriesTheChoice) {
    // Both are needed: with the account alone the panel would not know that the user may publish,
    // and the box would stay disabled.
    account = {"a@b.c", "Ann", true};
    panel.me = me("u1", true);
    click(layout().publish_box());
    ASSERT_TRUE(panel.publish);
    frame(); // the card has grown and moved

    // The first click on Save only asks for the terms. The card stays open, so the choices made so
    // far are kept.
    click(layout().save(true));
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(panel.terms_needed);
    EXPECT_TRUE(panel.open);

    click(layout().terms_box());
    EXPECT_TRUE(panel.terms);
    EXPECT_FALSE(panel.terms_needed);
    click(layout().save(true));
    ASSERT_EQ(requests.size(), 1u);
    const auto& s = std::get<save::request::Save>(requests[0]);
    EXPECT_EQ(s.author, "Ann") << "the artist name signs";
    ASSERT_TRUE(s.publish);
    EXPECT_EQ(s.publish->licence, "CC-BY-4.0");
    // Nothing is installed for this patch, so it is published as a new item.
    EXPECT_FALSE(s.publish->item);
}

TEST_F(SaveCard, CancelClosesWithoutARequest) {
    click(layout().cancel(false));
    EXPECT_FALSE(panel.open);
    EXPECT_TRUE(requests.empty());
}

TEST(SaveAccountCheck, ItsAnswerIsTakenOnceAndASilentEndLeavesItPending) {
    // No card is drawn here; poll() alone has to take the finished check into `panel.me`.
    const auto settle = [](save::SavePanel& panel) {
        EXPECT_TRUE(
            kel_testing::wait_until([&] { return !panel.check.pending(); }, [&] { panel.poll(); }));
    };
    save::SavePanel panel;
    panel.check.start([] { return save::Check(me("u1", true)); });
    settle(panel);
    ASSERT_TRUE(std::holds_alternative<lib::Me>(panel.me));

    // Reopening drops the previous answer, so the account is checked again each time. The last
    // part relies on this: without it the old failure would still be there.
    panel.reopen("X", "", std::nullopt, false);
    panel.check.start([] { return save::Check(rovivev::fail(lib::Error::unreachable())); });
    settle(panel);
    ASSERT_TRUE(std::holds_alternative<save::Failed>(panel.me));
    EXPECT_EQ(std::get<save::Failed>(panel.me).message, lib::Error::unreachable().text());

    panel.reopen("X", "", std::nullopt, false);
    // A check that throws brings no answer, and `me` keeps the empty state that reopen() left.
    // With a token, sharing() reads that as still checking, although the job itself is no longer
    // pending.
    panel.check.start([]() -> save::Check { throw std::runtime_error("gone"); });
    settle(panel);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(panel.me));
    EXPECT_FALSE(panel.check.pending());
}

} // namespace
