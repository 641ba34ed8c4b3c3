/*
 * Checks the way from a library's bytes to a usable module: open binds the functions, native_of
 * reads the interface into an engine spec, and add_built_in does the same from a table of
 * functions. Fixture libraries that each lack or break one thing trigger the refusals, and the
 * tests compare the messages. The built-in test changes the catalogue shared by the whole process,
 * so it compares against the state it found.
 */
#include "support.hpp"

#include "native_host/host.hpp"
#include "native_host/native.hpp"

#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

namespace native_host {
namespace {

using native_test::file_bytes;
using native_test::fixture_path;

// Messages are compared by their beginning, because the reason that follows "it doesn't load: "
// isn't fixed here.
TEST(Binding, RefusedLibrariesSayWhy) {
    struct Case {
        const char* variant;
        std::string message;
    };
    const Case cases[] = {
        {"fixture_no_reset", "it has no kelvane_module_reset"},
        {"fixture_abi2", "it's built for ABI 2; this plugin loads 1"},
        {"fixture_unresolved", "it doesn't load: "},
    };
    for (const Case& c : cases) {
        auto opened = open(file_bytes(fixture_path(c.variant)), c.variant);
        ASSERT_FALSE(opened) << c.variant;
        EXPECT_TRUE(opened.error().starts_with(c.message)) << c.variant << ": " << opened.error();
    }
    // Despite the variable's name this library has to open; it shows that the refusals above come
    // from the fixtures and not from open refusing everything.
    auto not_a_module = open(file_bytes(EXAMPLE_MODULE), "example");
    ASSERT_TRUE(not_a_module);
}

TEST(Binding, LibraryWithoutAbiIsNoModule) {
    // Any shared object without the entry points: the C library itself.
    auto opened = open(file_bytes("/lib/x86_64-linux-gnu/libdl.so.2"), "libdl");
    // The library lacks the other entry points too, so the message also pins that the missing abi
    // function is the one reported. The path exists on x86-64 Linux systems with this folder
    // layout.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "it isn't a module (no kelvane_module_abi)");
}

TEST(Binding, FullLibraryBindsEveryOptionalFunction) {
    native_test::Fixture f;
    const Library& l = *f.library;
    EXPECT_NE(l.handle, nullptr);
    EXPECT_TRUE(l.live);
    // The functions have different types; casting them to plain pointers lets one loop test them
    // all.
    for (const void* p :
         {(const void*)l.connected, (const void*)l.get_state, (const void*)l.set_state,
          (const void*)l.get_param, (const void*)l.menu, (const void*)l.menu_choose,
          (const void*)l.panel, (const void*)l.art, (const void*)l.picture, (const void*)l.lights,
          (const void*)l.draw, (const void*)l.pointer, (const void*)l.key,
          (const void*)l.screen_knobs, (const void*)l.midi})
        EXPECT_NE(p, nullptr);

    // The counterpart: draw is absent while lights is bound, so one missing optional function
    // neither refuses the library nor hides the others.
    native_test::Fixture minimal("fixture_minimal");
    EXPECT_FALSE(minimal.library->live);
    EXPECT_EQ(minimal.library->draw, nullptr);
    EXPECT_NE(minimal.library->lights, nullptr);
}

// These libraries open without trouble and fail one step later, in native_of: one returns no text,
// the other text that doesn't parse.
TEST(Binding, SpecTextsThatDontServe) {
    for (auto [variant, message] :
         {std::pair{"fixture_null_spec", "it gives no interface"},
          std::pair{"fixture_bad_json", "its interface doesn't read: "}}) {
        native_test::Fixture f(variant);
        auto made = native_of(f.library, std::nullopt, false);
        ASSERT_FALSE(made) << variant;
        EXPECT_TRUE(made.error().starts_with(message)) << made.error();
    }
}

// native_of takes the kind a signature names and whether that signature held. The mismatch is an
// error when it held; with false the same name is ignored and the module is accepted.
TEST(Binding, SignedForAnotherModuleIsRefused) {
    native_test::Fixture f;
    auto made = native_of(f.library, "native/Test/Else", true);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "it's signed as native/Test/Else, but it's native/Test/Fixture");
    // A signature that didn't hold vouches for nothing.
    EXPECT_TRUE(native_of(f.library, "native/Test/Else", false));
}

TEST(Kinds, EngineSpecFromTheInterface) {
    native_test::Fixture f;
    auto made = native_of(f.library, "native/Test/Fixture", true);
    ASSERT_TRUE(made) << made.error();
    const Native& n = **made;
    // The vendor reads as the kind writes the maker.
    EXPECT_EQ(n.interface().vendor, "Test");
    EXPECT_TRUE(n.is_signed());
    const rovivev::spec::Spec& s = n.spec();
    EXPECT_EQ(s.kind, "native/Test/Fixture");
    EXPECT_EQ(s.category, "fx");
    // The five inputs differ in one property at a time: index 1 carries pitch, index 3 is hidden
    // and index 4 is logic. The neighbours are checked for the opposite, so a flag set on all of
    // them would be noticed.
    ASSERT_EQ(s.inputs.size(), 5u);
    EXPECT_FALSE(s.inputs[0].pitch);
    EXPECT_TRUE(s.inputs[1].pitch);
    EXPECT_FALSE(s.inputs[2].hidden);
    EXPECT_TRUE(s.inputs[3].hidden);
    EXPECT_EQ(s.inputs[4].signal, rovivev::spec::logic);
    ASSERT_EQ(s.outputs.size(), 2u);
    EXPECT_EQ(s.outputs[1].signal, rovivev::spec::logic);
    // One parameter for each scaling: linear, stepped with three choices, and exponential with a
    // unit and a default.
    ASSERT_EQ(s.params.size(), 3u);
    EXPECT_EQ(s.params[0].scaling, rovivev::spec::Scaling::linear);
    EXPECT_EQ(s.params[1].scaling, rovivev::spec::Scaling::stepped);
    ASSERT_EQ(s.params[1].choices.size(), 3u);
    EXPECT_EQ(s.params[1].choices[2], "C");
    EXPECT_EQ(s.params[2].scaling, rovivev::spec::Scaling::exponential);
    EXPECT_EQ(s.params[2].unit, "Hz");
    EXPECT_EQ(s.params[2].default_, 440.0f);
    EXPECT_EQ(s.params[2].mapping.kind, rovivev::spec::Mapping::Kind::direct);
    EXPECT_TRUE(s.modes.empty());
    EXPECT_FALSE(s.legacy);
}

// A built-in table made from the fixture's functions, with its own abi.
kelvane_built_in_table table_of(const Library& l, kelvane_module_abi_fn abi) {
    // Zeroed first, so the optional functions not copied below stay null. That is why the built-in
    // test expects a library that isn't live.
    kelvane_built_in_table t{};
    t.abi = abi;
    t.spec = l.spec;
    t.new_instance = l.new_instance;
    t.free_instance = l.free_instance;
    t.set_param = l.set_param;
    t.reset = l.reset;
    t.tick = l.tick;
    return t;
}

// Replaces the fixture's own abi function, so one library can play both the accepted and the
// refused built-in.
std::uint32_t abi_one() {
    return 1;
}
std::uint32_t abi_two() {
    return 2;
}

TEST(BuiltIns, AddedThroughTheirTables) {
    native_test::Fixture f("fixture_other");
    auto refused = add_built_in(table_of(*f.library, &abi_two));
    ASSERT_FALSE(refused);
    // The wording differs from open's message for the same mismatch, which says "this plugin loads
    // 1".
    EXPECT_EQ(refused.error(), "it's built for ABI 2; this program plays 1");

    // The generation is taken after the refusal and just has to grow; the test doesn't depend on
    // its value or on the size of the step.
    const std::uint64_t before = rovivev::external::generation();
    auto added = add_built_in(table_of(*f.library, &abi_one));
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(*added, "native/Test/Other");
    EXPECT_GT(rovivev::external::generation(), before);
    auto first = native("native/Test/Other");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is_signed());
    EXPECT_FALSE(first->library().value()->live);

    // Again: the list keeps one entry of the kind, the newer one.
    ASSERT_TRUE(add_built_in(table_of(*f.library, &abi_one)));
    // first still holds the old object, so the new one can't have been given the same address and
    // the comparison is meaningful.
    auto second = native("native/Test/Other");
    EXPECT_NE(first, second);
    const auto kinds = built_ins();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "native/Test/Other"), 1);
    // Comparing addresses shows that the manifest hands out the newer object's spec, not an equal
    // one left from the first.
    EXPECT_EQ(rovivev::manifest::spec("native/Test/Other"), &second->spec());
    EXPECT_EQ(native("native/Test/Nothing"), nullptr);
}

} // namespace
} // namespace native_host
