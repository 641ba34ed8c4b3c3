/*
 * Puts short Faust programs through the installed libfaust and checks the Program or the error
 * text that comes back. Each test hands compile a fresh temporary folder, which is where a
 * script's own imports are found. A compile that succeeds holds a factory, and the test gives it
 * back through drop once its checks are done; a refused one leaves nothing to drop.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace faust_host::libfaust;
using faust_host::testing::real_faust;
using faust_host::testing::TempFolder;

// Deletes the factory with LOCK held, then clears the pointer so that the Program doesn't keep the
// address of a deleted factory.
void drop(Program& p) {
    std::lock_guard lock(LOCK);
    real_faust()->fn().delete_factory(p.factory);
    p.factory = nullptr;
}

TEST(Compile, ControlsMetadataAndCounts) {
    ASSERT_TRUE(real_faust()) << "libfaust isn't installed";
    TempFolder t;
    // The two inputs are summed, scaled by the controls, then split in two for attach, which
    // passes on the first signal and keeps the meter computed with it. That makes 2 inputs and 1
    // output.
    const std::string source = R"(declare name "Probe";
declare author "me";
process = hgroup("[tooltip:box]Panel", (_, _ : + : *(a) : *(b) : *(c + d + e)) <: (_, _ : attach(_, vbargraph("[5]Meter[unit:dB]", 0, 1))))
with {
    a = hslider("[1]Gain[unit:dB][scale:log]", 1, 0.1, 4, 0.01);
    b = hslider("[2]Alpha", 0.5, 0, 1, 0.1);
    c = button("[3]Hit");
    d = nentry("[4]Steps", 2, 0, 16, 1);
    e = checkbox("[6]On");
};
)";
    auto r = real_faust()->compile("Probe", source, t.path());
    ASSERT_TRUE(r) << r.error().text;
    Program& p = *r;
    EXPECT_NE(p.factory, nullptr);
    EXPECT_EQ(p.inputs, 2u);
    EXPECT_EQ(p.outputs, 1u);
    EXPECT_EQ(p.soundfiles, 0u);
    // The script has six widgets, but the bargraph only shows a value and isn't among the
    // controls.
    ASSERT_EQ(p.controls.size(), 5u);
    // The controls come in the order of the numbers in their labels, with 5 missing because it is
    // the meter's. The bracketed parts are gone from the labels.
    const std::vector<std::pair<ControlKind, std::string>> expected = {
        {ControlKind::slider, "Gain"},     {ControlKind::slider, "Alpha"},
        {ControlKind::button, "Hit"},      {ControlKind::num_entry, "Steps"},
        {ControlKind::check_button, "On"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.controls[i].kind, expected[i].first) << i;
        EXPECT_EQ(p.controls[i].label, expected[i].second) << i;
    }
    const Control& gain = p.controls[0];
    EXPECT_EQ(gain.init, 1.0f);
    EXPECT_EQ(gain.min, 0.1f);
    EXPECT_EQ(gain.max, 4.0f);
    // Looks for the exact pair anywhere in the list, so neither the order nor further entries
    // matter.
    const auto has = [](const Meta& m, const std::string& k, const std::string& v) {
        return std::find(m.begin(), m.end(), std::pair{k, v}) != m.end();
    };
    EXPECT_TRUE(has(gain.meta, "unit", "dB"));
    EXPECT_TRUE(has(gain.meta, "scale", "log"));
    // A button is written without a range; it reads as 0 to 1.
    EXPECT_EQ(p.controls[2].min, 0.0f);
    EXPECT_EQ(p.controls[2].max, 1.0f);
    EXPECT_EQ(p.controls[3].step, 1.0f);
    // The tooltip belongs to the group around the controls and must not pass to any control in it.
    for (const Control& c : p.controls)
        EXPECT_FALSE(has(c.meta, "tooltip", "box")) << c.label;
    EXPECT_TRUE(has(p.meta, "name", "Probe"));
    EXPECT_TRUE(has(p.meta, "author", "me"));
    drop(p);
}

TEST(Compile, Failures) {
    ASSERT_TRUE(real_faust()) << "libfaust isn't installed";
    TempFolder t;
    // Name, source and the whole message expected. The lengths 13 and 4 are given because a string
    // built from a plain literal would end at its NUL: "process = _;" is 12 characters and the NUL
    // is the 13th.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Osc", std::string("process = _;\0", 13), "the source has a NUL in it"},
        {std::string("O\0sc", 4), "process = _;", "the name has a NUL in it"},
        {"Osc", "import(\"/etc/passwd\");\nprocess = _;",
         "imports may only name files in the modules folder or the Faust libraries"},
        {"Osc", "import(\"../up.lib\");\nprocess = _;",
         "imports may only name files in the modules folder or the Faust libraries"},
        {"Osc", "process = library(\"http://example.org/x.lib\").f;",
         "imports may only name files in the modules folder or the Faust libraries"},
    };
    for (const auto& [name, source, message] : cases) {
        auto r = real_faust()->compile(name, source, t.path());
        ASSERT_FALSE(r) << message;
        EXPECT_EQ(r.error().text, message);
    }
    // This name is defined nowhere. Only parts of the message are checked: it has to mention foo
    // and begin with the program's name.
    auto bad = real_faust()->compile("Osc", "process = foo;", t.path());
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().text.find("foo"), std::string::npos) << bad.error().text;
    EXPECT_TRUE(bad.error().text.starts_with("Osc")) << bad.error().text;
}

TEST(Compile, ImportsFromTheFolderAndSoundfiles) {
    ASSERT_TRUE(real_faust()) << "libfaust isn't installed";
    TempFolder t;
    // The import names the file alone, so it is found only through the folder given to compile.
    t.write("mine.lib", "twice = *(2);\n");
    auto r =
        real_faust()->compile("Uses", "m = library(\"mine.lib\");\nprocess = m.twice;", t.path());
    ASSERT_TRUE(r) << r.error().text;
    drop(*r);
    // Words of the checks inside labels and declarations are only text.
    auto labelled = real_faust()->compile(
        "Labels",
        "declare description \"Zita reverb from the Faust library (reverbs.lib), mono in\";\n"
        "process = *(hslider(\"library (dB)\", 0, -60, 0, 1) : ba.db2linear)"
        " : *(hslider(\"soundfile (gain)\", 1, 0, 1, 0.1));\n"
        "import(\"stdfaust.lib\");",
        t.path());
    // The words "library (" and "soundfile (" stand inside quotes here, so neither the import
    // check nor the soundfile check may act on them.
    ASSERT_TRUE(labelled) << labelled.error().text;
    EXPECT_EQ(labelled->soundfiles, 0u);
    drop(*labelled);
    // A soundfile isn't played: refused before libfaust reads its code.
    auto s = real_faust()->compile(
        "Snd", "// soundfile(\"not this one\", 1)\nprocess = 0, 0 : soundfile(\"s\", 1) : !, !, _;",
        t.path());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, "soundfiles aren't supported");
}

} // namespace
