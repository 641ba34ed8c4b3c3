/*
 * Exercises the process-wide registry of module factories and the manifest that merges it with the
 * built-in and fallback specs. Kinds enter the registry through external::add or a Registered
 * fixture; the manifest then shows them in place of a built-in of the same name, and
 * registry::instantiate asks their factory first. What one test leaves in the registry is seen by
 * the next in the same process, so tests that call external::add remove their kinds again.
 */
#include "rovivev/manifest.hpp"
#include "rovivev/spec/table.hpp"

#include "support/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rovivev;
using rovivev::testkit::FixtureSpec;
using rovivev::testkit::ProbeFactory;
using rovivev::testkit::Registered;

namespace {

std::shared_ptr<ProbeFactory> probe(const std::string& kind, std::size_t n_in = 1,
                                    std::size_t n_out = 1) {
    return std::make_shared<ProbeFactory>(FixtureSpec(kind, n_in, n_out).keep());
}

std::vector<std::string_view> kinds(const std::vector<const spec::Spec*>& specs) {
    std::vector<std::string_view> out;
    for (const spec::Spec* s : specs)
        out.push_back(s->kind);
    return out;
}

} // namespace

TEST(Registry, AddReplacesAndMovesToTheEnd) {
    // The counter is shared by the whole process and may already have moved, so the test counts
    // from here instead of from zero.
    std::uint64_t g0 = external::generation();
    external::add(probe("test/A"));
    external::add(probe("test/B"));
    auto second_a = probe("test/A", 2, 3);
    external::add(second_a);
    // Replacing is one step, not a removal plus an addition: three adds give g0 + 3.
    EXPECT_EQ(external::generation(), g0 + 3);
    EXPECT_EQ(external::get("test/A"), second_a);
    auto registered = kinds(external::specs());
    auto a = std::find(registered.begin(), registered.end(), "test/A");
    auto b = std::find(registered.begin(), registered.end(), "test/B");
    ASSERT_NE(a, registered.end());
    // test/A was added first and now stands behind test/B. The count of 1 below shows that its old
    // entry went away instead of lingering ahead of the new one.
    EXPECT_LT(b, a);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "test/A"), 1);
    EXPECT_TRUE(external::remove("test/A"));
    EXPECT_TRUE(external::remove("test/B"));
    EXPECT_EQ(external::get("test/A"), nullptr);
}

TEST(Registry, RemovingAnUnknownKindChangesNothing) {
    std::uint64_t g0 = external::generation();
    EXPECT_FALSE(external::remove("test/Never"));
    EXPECT_EQ(external::generation(), g0);
    // The query goes by the kind's own history, not the global counter: a name never added is
    // unchanged even since 0.
    EXPECT_FALSE(external::changed_since("test/Never", 0));
}

TEST(Registry, ChangedSinceFollowsAddAndRemove) {
    std::uint64_t g = external::generation();
    EXPECT_FALSE(external::changed_since("test/C", g));
    external::add(probe("test/C"));
    EXPECT_TRUE(external::changed_since("test/C", g));
    // Reading the counter again after the add shows that the comparison is strict: if g was 7 and
    // the add made it 8, the change is newer than 7 but not newer than 8.
    g = external::generation();
    EXPECT_FALSE(external::changed_since("test/C", g));
    external::remove("test/C");
    // The removal has to be remembered after the kind itself is gone, or this query would answer
    // false.
    EXPECT_TRUE(external::changed_since("test/C", g));
    EXPECT_FALSE(external::changed_since("test/D", 0));
}

TEST(Manifest, AllListsBuiltInsThenFallbacksThenRegistered) {
    auto base = manifest::all();
    // 252 is the built-in table plus the 15 fallbacks with nothing registered, so a kind left over
    // from another test would fail here.
    ASSERT_EQ(base.size(), 252u);
    EXPECT_EQ(base.back()->kind, "native/Kelvane/PingPong");
    for (std::size_t i = 0; i < spec::built_in_table().size(); ++i)
        EXPECT_EQ(base[i], spec::built_in_table()[i]);

    // A registered kind hides the built-in of the same name and comes last.
    Registered flt(FixtureSpec("FltLP", 1, 1));
    // FltLP comes from the table and this one from the fallbacks. Each registration hides one
    // entry and appends one, so the size stays at 252 and the two end up last, in the order they
    // were registered.
    Registered eq(FixtureSpec("native/Kelvane/EQ", 2, 2));
    auto all = manifest::all();
    EXPECT_EQ(all.size(), base.size());
    auto names = kinds(all);
    EXPECT_EQ(std::count(names.begin(), names.end(), "FltLP"), 1);
    EXPECT_EQ(names[names.size() - 2], "FltLP");
    EXPECT_EQ(names.back(), "native/Kelvane/EQ");
    EXPECT_EQ(manifest::spec("FltLP")->category, "test");
    EXPECT_EQ(manifest::spec("FltLP"), all[all.size() - 2]);
}

TEST(Manifest, BuiltInFindsTheFallbacks) {
    const spec::Spec* eq = manifest::built_in("native/Kelvane/EQ");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->params.size(), 42u);
    // A fallback has a spec to describe it but no module behind it, so it can be looked up but not
    // made.
    EXPECT_FALSE(registry::instantiate("native/Kelvane/EQ", Context(48000.0f)).has_value());
    EXPECT_EQ(manifest::built_in("native/Kelvane/Nothing"), nullptr);
    EXPECT_EQ(manifest::spec("native/Kelvane/Nothing"), nullptr);
}

TEST(Manifest, FallbackSpecsAreDirectWithoutModes) {
    auto fallbacks = manifest::native_fallbacks();
    ASSERT_EQ(fallbacks.size(), 15u);
    EXPECT_EQ(fallbacks.front().kind, "native/Kelvane/Spectrum");
    for (const spec::Spec& s : fallbacks) {
        EXPECT_FALSE(s.legacy) << s.kind;
        EXPECT_TRUE(s.modes.empty()) << s.kind;
        EXPECT_EQ(s.scale(), 1) << s.kind;
        for (const spec::ParamSpec& p : s.params) {
            EXPECT_EQ(p.mapping.kind, spec::Mapping::Kind::direct) << s.kind << " " << p.name;
            EXPECT_LE(p.min, p.default_) << s.kind << " " << p.name;
            EXPECT_LE(p.default_, p.max) << s.kind << " " << p.name;
            if (!p.choices.empty()) {
                // Both ends are included: a range of 0 to 2 needs three choices.
                EXPECT_EQ(p.choices.size(), static_cast<std::size_t>(p.max - p.min) + 1)
                    << s.kind << " " << p.name;
            }
        }
    }
    const spec::Spec& mb = *manifest::built_in("native/Kelvane/Multiband");
    ASSERT_EQ(mb.params.size(), 40u);
    EXPECT_EQ(mb.params[39].name, "Band 6 Solo");
    EXPECT_EQ(mb.params[6].default_, 2000.0f);
    const spec::Spec& eq = *manifest::built_in("native/Kelvane/EQ");
    EXPECT_EQ(eq.params[41].name, "Band 8 Slope");
    EXPECT_EQ(eq.params[38].default_, 16000.0f);
    EXPECT_EQ(eq.params[38].scaling, spec::Scaling::exponential);
    const spec::Spec& tz = *manifest::built_in("native/Kelvane/ThroughZero");
    EXPECT_TRUE(tz.inputs[0].pitch);
    EXPECT_EQ(tz.inputs[0].signal, spec::control);
}

TEST(Registry, InstantiatePrefersTheFactory) {
    Context ctx(44100.0f);
    Registered flt(FixtureSpec("FltLP", 3, 2));
    auto made = registry::instantiate("FltLP", ctx);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->spec->category, "test");
    EXPECT_EQ(made->module->n_in(), 3u);

    // A factory that makes nothing gives nothing, even for a built-in name.
    external::add(std::make_shared<ProbeFactory>(FixtureSpec("test/Refuses", 1, 1).keep(),
                                                 testkit::ProbeOptions{}, true));
    EXPECT_FALSE(registry::instantiate("test/Refuses", ctx).has_value());
    external::remove("test/Refuses");
    EXPECT_FALSE(registry::instantiate("no/Such", ctx).has_value());
}

TEST(Registry, RenamedFindsTheOneVendor) {
    // The built-in fallbacks answer for their names.
    EXPECT_EQ(external::renamed("native/EQ"), "native/Kelvane/EQ");
    EXPECT_EQ(external::renamed("faust/EQ"), "native/Kelvane/EQ");
    // No answer for a name that already has its vendor, has no match, starts with another family
    // or has too many parts, nor for the empty one.
    struct Case {
        const char* kind;
    } none[] = {{"native/Kelvane/EQ"}, {"native/Nope"},  {"kel/EQ"},
                {"native/a/b/EQ"},     {"faust/MoogLP"}, {""}};
    for (const Case& c : none)
        EXPECT_FALSE(external::renamed(c.kind).has_value()) << c.kind;

    Registered one(FixtureSpec("native/VendorA/Thing", 1, 1));
    EXPECT_EQ(external::renamed("native/Thing"), "native/VendorA/Thing");
    {
        Registered two(FixtureSpec("native/VendorB/Thing", 1, 1));
        // Two vendors now offer Thing. An ambiguous name gives nothing instead of the first match.
        EXPECT_FALSE(external::renamed("native/Thing").has_value());
    }
    // A registered built-in native kind is counted once.
    Registered eq(FixtureSpec("native/Kelvane/EQ", 2, 2));
    EXPECT_EQ(external::renamed("native/EQ"), "native/Kelvane/EQ");
    // An old name that itself is registered still exists.
    Registered old(FixtureSpec("native/Thing", 1, 1));
    EXPECT_FALSE(external::renamed("native/Thing").has_value());
}
