/*
 * Checks which modules search_modules offers for a query, in which order and with what title and
 * detail. Its results mix registered kinds with the composite definitions passed in, and spec_of
 * tells the two apart. Tests that need known names register them through Catalogue, which has to
 * stay alive during the search. Where the built-in kinds decide the count, the expected number is
 * added up from groups and modules_in instead of being written down.
 */
#include "kelplugin/editor/patch/module_search.hpp"
#include "lists/lists_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelplugin::editor::patch;
using kelplugin::editor::search::Query;
using rovivev::composite::CompositeDef;

namespace {

// Null when the offer is not a registered kind, as with a composite, so callers test the result
// before using it.
const rovivev::spec::Spec* spec_of(const Found& f) {
    auto* s = std::get_if<const rovivev::spec::Spec*>(&f.offer);
    return s ? *s : nullptr;
}

std::vector<Found> with_kind(const std::vector<Found>& all, std::string_view kind) {
    std::vector<Found> out;
    for (const Found& f : all)
        if (spec_of(f) != nullptr && spec_of(f)->kind == kind)
            out.push_back(f);
    return out;
}

// Adds each row's legacy flag as 0 or 1. No definitions are passed, so only registered kinds are
// counted.
std::size_t legacy_offered() {
    std::size_t n = 0;
    for (const Group& g : groups)
        for (const Row& r : modules_in(g.key, {}))
            n += r.legacy();
    return n;
}

} // namespace

TEST(ModuleSearch, FindsKindsThroughTheirWordsFieldsAndFamilies) {
    kel_lists_test::Catalogue catalogue;
    catalogue.faust("faust/Wibble", "fx");
    catalogue.native("native/Acme/Squash", "shaper", "Acme");
    // A category that fits no group and a blank maker leave no heading to show, so the detail
    // below falls back to "Other".
    catalogue.native("native/Bolt/Crush", "nonsense", " ");

    std::vector<CompositeDef> offered(2);
    offered[0].name = "My Filter";
    offered[0].category = "filter";
    // No category is set here, which is why this one is described as "Composite" while the other
    // takes the heading "Filters".
    offered[1].name = "Chain";

    const auto reverb = search_modules(Query("reverb"), offered);
    // Other kinds may match "reverb" as well, so only this one is picked out; the size check has
    // to stop the test before [0] is read.
    ASSERT_EQ(with_kind(reverb, "kel/Plate").size(), 1u);
    EXPECT_EQ(with_kind(reverb, "kel/Plate")[0].title, "Plate");
    EXPECT_EQ(with_kind(reverb, "kel/Plate")[0].detail, "Effects");

    const auto legacy = search_modules(Query("legacy"), offered);
    EXPECT_EQ(legacy.size(), legacy_offered());
    EXPECT_TRUE(std::all_of(legacy.begin(), legacy.end(), [](const Found& f) {
        return spec_of(f) && spec_of(f)->legacy && f.detail.starts_with("Legacy · ");
    }));

    const auto compiled_rows = search_modules(Query("compiled"), offered);
    ASSERT_EQ(compiled_rows.size(), 2u);
    // Crush was registered after Squash, so the order comes from the titles and not from
    // registration.
    EXPECT_EQ(compiled_rows[0].title, "Crush");
    EXPECT_EQ(compiled_rows[0].detail, "Other");
    EXPECT_EQ(compiled_rows[1].title, "Squash");
    EXPECT_EQ(compiled_rows[1].detail, "Acme");

    const auto faust = search_modules(Query("wibble"), offered);
    ASSERT_EQ(faust.size(), 1u);
    EXPECT_EQ(faust[0].detail, "Faust · Effects");

    // Each definition once: the filter one with its group's heading.
    const auto composites = search_modules(Query("composite"), offered);
    ASSERT_EQ(composites.size(), 2u);
    EXPECT_EQ(composites[0].title, "Chain");
    EXPECT_EQ(composites[0].detail, "Composite");
    EXPECT_EQ(composites[1].title, "My Filter");
    EXPECT_EQ(composites[1].detail, "Filters");

    EXPECT_TRUE(search_modules(Query("nothing-like-this"), offered).empty());
}

TEST(ModuleSearch, EmptyQueryOffersEverythingByNameModernFirst) {
    std::vector<CompositeDef> offered(1);
    offered[0].name = "Mine";
    const auto all = search_modules(Query(""), offered);
    std::size_t rows = 0;
    for (const Group& g : groups)
        rows += modules_in(g.key, offered).size();
    EXPECT_EQ(all.size(), rows); // the definition once, though listed twice
    // Composites have no spec and so count as modern. From the first legacy row to the end, every
    // row must be legacy too.
    auto first_legacy = std::find_if(
        all.begin(), all.end(), [](const Found& f) { return spec_of(f) && spec_of(f)->legacy; });
    EXPECT_TRUE(std::all_of(first_legacy, all.end(),
                            [](const Found& f) { return spec_of(f) && spec_of(f)->legacy; }));
}

TEST(ModuleSearch, RanksPrefixThenWordThenInside) {
    kel_lists_test::Catalogue catalogue;
    catalogue.faust("faust/Boost", "fx");
    catalogue.faust("faust/Big Osc", "fx");
    catalogue.faust("faust/osc", "fx");
    catalogue.faust("faust/OScar", "fx");
    const auto found = search_modules(Query("os"), {});
    std::vector<std::uint8_t> ranks;
    for (const Found& f : found)
        ranks.push_back(Query("os").rank(f.title));
    // A lower rank is a better match, so the ranks may repeat but never fall along the list.
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    auto at = [&](std::string_view title) {
        return std::find_if(found.begin(), found.end(),
                            [&](const Found& f) { return f.title == title; }) -
               found.begin();
    };
    // Both titles start with "os", so the name decides, ignoring case; comparing plain bytes would
    // put the capital O first.
    EXPECT_LT(at("osc"), at("OScar"));
    EXPECT_LT(at("OScar"), at("Big Osc"));
    EXPECT_LT(at("Big Osc"), at("Boost"));
    // Here "os" stands inside the word, after the B, which is the weakest of the three kinds of
    // match.
    EXPECT_EQ(Query("os").rank("Boost"), 2);
}
