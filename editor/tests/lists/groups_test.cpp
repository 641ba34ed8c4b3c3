/*
 * Checks how modules are sorted into the lists the editor shows: rows of a category, groups of the
 * add menu, Faust modules and other makers' modules. Each test that needs run-time modules
 * registers them in a Catalogue under a kind, a category and, for native ones, a maker, then calls
 * the listing functions, which read the catalogue rather than take it as an argument. Composites
 * are different: they are passed in as a list. Registration order is deliberately mixed, so a list
 * that was never sorted would fail.
 */
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/makers.hpp"
#include "kelplugin/editor/patch/order.hpp"
#include "lists/lists_fixture.hpp"

#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelplugin::editor::patch;
using rovivev::composite::CompositeDef;

namespace {

// Keeps the rows' order and any duplicates, so that tests can count how often a name appears.
std::vector<std::string> names(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows)
        out.push_back(r.name);
    return out;
}

// Compares kinds only for rows that offer a spec; a composite's row has none and is passed over.
bool has(const std::vector<Row>& rows, std::string_view kind) {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
        auto* s = std::get_if<const rovivev::spec::Spec*>(&r.offer);
        return s != nullptr && (*s)->kind == kind;
    });
}

} // namespace

TEST(Groups, CategoriesAndHeadings) {
    // Categories without a heading of their own fall into "custom", the empty one included. "IO"
    // does so too although "io" is a real group, because the match is exact in case.
    struct Case {
        std::string_view category, key, heading;
    } cases[] = {{"osc", "osc", "Oscillators"},  {"fx", "fx", "Effects"},
                 {"mix", "custom", "Composite"}, {"util", "custom", "Composite"},
                 {"", "custom", "Composite"},    {"custom", "custom", "Composite"},
                 {"IO", "custom", "Composite"}};
    for (const Case& c : cases) {
        EXPECT_EQ(category_of(c.category), c.key) << c.category;
        EXPECT_EQ(group_name(c.category), c.heading) << c.category;
    }
    // The "custom" group has another heading in the makers' lists: "Other" here, where group_name
    // gives "Composite".
    EXPECT_EQ(maker_group_name("custom"), "Other");
    EXPECT_EQ(maker_group_name("anything"), "Other");
    EXPECT_EQ(maker_group_name("seq"), "Sequencers");
}

TEST(Groups, RowsOfAGroupModernFirstThenLegacyByName) {
    kel_lists_test::Catalogue catalogue;
    catalogue.faust("faust/Flanger", "fx");
    catalogue.native("native/Acme/Squash", "fx", "Acme");
    catalogue.native("native/Kelvane/EQ", "fx", "Kelvane"); // replaces the fallback

    std::vector<CompositeDef> offered(2);
    offered[0].name = "zeta chain";
    offered[0].category = "fx";
    offered[1].name = "Alpha";
    offered[1].category = "mod";

    const std::vector<Row> fx = modules_in("fx", offered);
    // A Faust module that is built in shows among the rows, while those registered at run time,
    // checked next, do not: they have lists of their own.
    EXPECT_TRUE(has(modules_in("filter", {}), "faust/Comb"));
    EXPECT_FALSE(has(fx, "faust/Flanger"));
    EXPECT_FALSE(has(fx, "native/Acme/Squash"));
    EXPECT_FALSE(has(fx, "native/Kelvane/EQ"));
    EXPECT_TRUE(has(fx, "kel/Plate"));

    // Modern rows (and the composite) first, then legacy ones; each half by name.
    auto first_legacy = std::find_if(fx.begin(), fx.end(), [](const Row& r) { return r.legacy(); });
    // Guards the checks below: without a legacy row, the second half would be empty and pass for
    // nothing.
    ASSERT_NE(first_legacy, fx.end());
    EXPECT_TRUE(std::all_of(first_legacy, fx.end(), [](const Row& r) { return r.legacy(); }));
    // Names are compared in lower case, so "zeta chain" is placed by its letters and not after all
    // the capitals. Equal names pass in either order.
    auto sorted = [](auto from, auto to) {
        return std::is_sorted(
            from, to, [](const Row& a, const Row& b) { return kelplugin::text::ascii_lower(a.name) < kelplugin::text::ascii_lower(b.name); });
    };
    EXPECT_TRUE(sorted(fx.begin(), first_legacy));
    EXPECT_TRUE(sorted(first_legacy, fx.end()));
    const auto all = names(fx);
    EXPECT_EQ(std::count(all.begin(), all.end(), "zeta chain"), 1);

    // Composites show in their own group and in "custom" too.
    const auto custom = names(modules_in("custom", offered));
    EXPECT_EQ(std::count(custom.begin(), custom.end(), "zeta chain"), 1);
    EXPECT_EQ(std::count(custom.begin(), custom.end(), "Alpha"), 1);
}

TEST(Groups, LegacyKindsShowTheirTypeTitle) {
    const std::vector<Row> io = modules_in("io", {});
    const auto list = names(io);
    // The row carries the type's title, "2-Out", and not the name "Out2" that its kind would give.
    EXPECT_NE(std::find(list.begin(), list.end(), "2-Out"), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), "Out2"), list.end());
}

TEST(Groups, MenuGroupsLeaveOutEmptyGroupsAndRenameComposite) {
    // No category is set, so this definition falls into "custom" and is what makes that group
    // appear.
    std::vector<CompositeDef> offered(1);
    offered[0].name = "mine";
    const auto menu = menu_groups(offered);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.front().heading, "In/Out");
    // The menu has its own heading for "custom", longer than the plain "Composite" of group_name.
    EXPECT_EQ(menu.back().heading, "Composite Modules");
    // Without definitions, "custom" holds no catalogue kind that has a display name.
    EXPECT_EQ(menu_groups({}).size(), menu.size() - 1);
}

TEST(Makers, FaustListLeavesOutBuiltInsAndCompiledKinds) {
    {
        // Nothing is registered, so the list must be empty even though built-in Faust modules
        // exist.
        kel_lists_test::Catalogue catalogue;
        EXPECT_TRUE(faust_modules().empty());
    }
    kel_lists_test::Catalogue catalogue;
    catalogue.faust("faust/bass", "osc");
    catalogue.faust("faust/Zeta", "osc");
    catalogue.faust("faust/Bass", "osc");
    catalogue.faust("faust/alpha", "osc");
    catalogue.faust("faust/attack2", "osc");
    catalogue.faust("faust/Attack", "osc");
    catalogue.faust("faust/Odd", "strange");
    catalogue.faust("faust/Wah", "fx");
    // The kind begins with "faust/" but the module is native, so it belongs with its maker: it
    // must be absent from the Faust list and appear in third_party().
    catalogue.native("faust/Shipped", "fx", "Acme");

    const auto list = faust_modules();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].key, "osc");
    EXPECT_EQ(list[1].key, "fx");
    // "strange" is no known category, so faust/Odd lands in "custom", which comes last.
    EXPECT_EQ(list[2].key, "custom");
    std::vector<std::string> osc;
    for (const Entry& e : list[0].entries)
        osc.push_back(e.name);
    // Sorted without regard to case, so "Attack" comes before "attack2" though registered after
    // it. "bass" and "Bass" are equal that way and stand in the order they were registered.
    EXPECT_EQ(osc,
              (std::vector<std::string>{"alpha", "Attack", "attack2", "bass", "Bass", "Zeta"}));
    ASSERT_EQ(list[1].entries.size(), 1u);
    EXPECT_EQ(list[1].entries[0].name, "Wah");

    const auto makers = third_party();
    ASSERT_EQ(makers.size(), 1u);
    EXPECT_EQ(makers[0].groups[0].entries[0].name, "Shipped");
}

TEST(Makers, MakersByNameWithOtherLast) {
    kel_lists_test::Catalogue catalogue;
    catalogue.native("native/zzz/A", "osc", "zzz");
    // A maker of spaces only counts as none, like the empty one of G below.
    catalogue.native("native/none/B", "osc", "   ");
    catalogue.native("native/other/C", "osc", "other");
    catalogue.native("native/acme/D", "fx", "acme");
    catalogue.native("native/Acme/E", "osc", "Acme");
    catalogue.native("native/acme/F", "osc", "acme");
    catalogue.native("native/blank/G", "weird", "");
    catalogue.native("native/Other/H", "osc", "Other");

    const auto makers = third_party();
    std::vector<std::string> order;
    for (const Vendor& v : makers)
        order.push_back(v.name);
    // "Other" stands last instead of between "Acme" and "zzz". Case matters for identity: "other"
    // is an ordinary maker with its own place, and "acme" and "Acme" stay two.
    EXPECT_EQ(order, (std::vector<std::string>{"acme", "Acme", "other", "zzz", "Other"}));
    // acme: the "osc" group before "fx".
    ASSERT_EQ(makers[0].groups.size(), 2u);
    // D in "fx" was registered before F in "osc", so the order of the groups does not come from
    // registration.
    EXPECT_EQ(makers[0].groups[0].key, "osc");
    EXPECT_EQ(makers[0].groups[1].key, "fx");
    // Other: modules without a maker and the maker named Other, "custom" last.
    ASSERT_EQ(makers[4].groups.size(), 2u);
    // B, whose maker was blank, and H, whose maker is named Other, share this group.
    EXPECT_EQ(makers[4].groups[0].entries.size(), 2u);
    EXPECT_EQ(makers[4].groups[1].key, "custom");
    EXPECT_EQ(makers[4].groups[1].entries[0].name, "G");
}
