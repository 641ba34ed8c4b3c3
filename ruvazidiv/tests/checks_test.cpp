/*
 * Tests what problem() and the name checks answer for module names, vendors, jacks and knobs, and
 * how quoted() escapes text. sound() supplies an interface without faults; tests change a part of
 * it and compare the outcome with the expected message or none. Cases with two faults at once fix
 * the order of the checks: kind and vendor come before the counts, and for a knob the range comes
 * before the scaling and the scaling before the names.
 */
#include "ruvazidiv/interface.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ruvazidiv {
namespace {

// Has to stay without faults: one here would surface in tests that change another part.
Interface sound() {
    Interface f;
    f.module = "native/Acme/Delay";
    // One input by name alone and one as a full Port, so both forms go through the checks.
    f.inputs = {Input{"In"}, Input{Input::Port{"V/Oct", false, false, Signal::control}}};
    f.outputs = {Output{"Out"}};
    f.params = {Param{"Time", 0.0f, 2.0f, 0.5f, "s", "lin", {}}};
    return f;
}

// Leaves the vendor unset, so that the maker's name isn't also measured against it.
std::optional<std::string> problem_of_kind(const std::string& module) {
    Interface f = sound();
    f.module = module;
    return f.problem();
}

TEST(InterfaceChecks, SoundInterfacePasses) {
    EXPECT_EQ(sound().problem(), std::nullopt);
}

TEST(InterfaceChecks, KindShapeAndNameParts) {
    const std::string shape = ": a compiled module is native/<Vendor>/<Name>";
    struct Case {
        std::string module;
        std::optional<std::string> problem;
    };
    // A name must begin with native/ and have exactly two parts after it, or the shape is at
    // fault; an empty part still counts, so native//Delay gets as far as the name rules. With both
    // parts bad, as in native/Acme./ Delay, the maker is reported. The tab and the quote show that
    // the name is escaped in the message.
    const Case cases[] = {
        {"native/Acme", "its module is named \"native/Acme\"" + shape},
        {"native/Acme/Delay/2", "its module is named \"native/Acme/Delay/2\"" + shape},
        {"Native/Acme/Delay", "its module is named \"Native/Acme/Delay\"" + shape},
        {"native/", "its module is named \"native/\"" + shape},
        {"faust/Delay", "its module is named \"faust/Delay\"" + shape},
        {"nat\tive", "its module is named \"nat\\tive\"" + shape},
        {"native//Delay", "its maker's name in \"native//Delay\": it's empty"},
        {"native/Acme/", "its name in \"native/Acme/\": it's empty"},
        {"native/ Acme/Delay",
         "its maker's name in \"native/ Acme/Delay\": it starts or ends with a space or a dot"},
        {"native/Acme./ Delay",
         "its maker's name in \"native/Acme./ Delay\": it starts or ends with a space or a dot"},
        {"native/Acme/CON.txt",
         "its name in \"native/Acme/CON.txt\": Windows keeps that name for a device"},
        {"native/Acme/De\"lay",
         "its name in \"native/Acme/De\\\"lay\": it has one of / \\ : * ? \" < > |"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(problem_of_kind(c.module), c.problem) << c.module;
}

TEST(InterfaceChecks, ModuleKindsKeptAsFiles) {
    // A Faust kind's name is all after "faust/"; a compiled kind's is judged
    // as in an interface.
    const std::string refused = "it has one of / \\ : * ? \" < > |";
    struct Case {
        std::string kind;
        std::optional<std::string> problem;
    };
    // The length of 18 (6 + 11 + 1) keeps the zero byte, which a plain literal would lose. In
    // faust/../../outside/Moog the name both holds slashes and starts with a dot, and the
    // forbidden characters are reported first.
    const Case cases[] = {
        {"faust/Moog LP", std::nullopt},
        {"native/Acme/Delay", std::nullopt},
        {std::string("faust/Trojan.json\0", 18),
         "its name in \"faust/Trojan.json\\0\": " + refused},
        {"faust/../../outside/Moog", "its name in \"faust/../../outside/Moog\": " + refused},
        {"faust/..", "its name in \"faust/..\": it starts or ends with a space or a dot"},
        {"faust/", "its name in \"faust/\": it's empty"},
        {"faust/" + std::string(41, 'a'),
         "its name in \"faust/" + std::string(41, 'a') + "\": it's longer than 40 characters"},
        {"faust/nul", "its name in \"faust/nul\": Windows keeps that name for a device"},
        {"native/../Delay",
         "its maker's name in \"native/../Delay\": it starts or ends with a space or a dot"},
        {"Faust/Moog", "its module is named \"Faust/Moog\": a compiled module is "
                       "native/<Vendor>/<Name>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(module_kind_problem(c.kind), c.problem) << c.kind;
    // The narrower check refuses faust kinds, which module_kind_problem() takes.
    EXPECT_EQ(native_kind_problem("faust/Moog"),
              "its module is named \"faust/Moog\": a compiled module is native/<Vendor>/<Name>");
}

TEST(InterfaceChecks, NamePartRules) {
    const std::string refused = "it has one of / \\ : * ? \" < > |";
    const std::string device = "Windows keeps that name for a device";
    const std::string ends = "it starts or ends with a space or a dot";
    struct Case {
        std::string part;
        std::optional<std::string> problem;
    };
    // 40 characters but 80 bytes, so the limit is shown to count characters.
    std::string accented40;
    for (int i = 0; i < 40; ++i)
        accented40 += "\xC3\xA9"; // é
    // Control characters such as U+0085 and U+009F are refused, while U+00A0 inside a name isn't.
    // A device name is found in the part before the dot, whatever its case and with white space at
    // its end dropped, so "NUL .txt" is refused. COM0 counts as a device, but COM10 and COM with a
    // superscript one don't. Some literals are split because a b straight after \x85 would be read
    // as another hex digit.
    const Case cases[] = {
        {"", "it's empty"},
        {std::string(40, 'a'), std::nullopt},
        {std::string(41, 'a'), "it's longer than 40 characters"},
        {accented40, std::nullopt},
        {accented40 + "e", "it's longer than 40 characters"},
        {"a\tb", refused},
        {"a\xC2\x85"
         "b",
         refused},
        {"a\x7F", refused},
        {"a\xC2\x9F", refused},
        {"a\xC2\xA0"
         "b",
         std::nullopt},
        {"a:b", refused},
        {"a/b", refused},
        {"a\\b", refused},
        {"a*b", refused},
        {"a?b", refused},
        {"a<b", refused},
        {"a>b", refused},
        {"a|b", refused},
        {" a", ends},
        {"a ", ends},
        {".a", ends},
        {"a.", ends},
        {"con", device},
        {"Con", device},
        {"CON.txt", device},
        {"COM1", device},
        {"lpt9.dat", device},
        {"NUL .txt", device},
        {"aux\xE3\x80\x80.x", device},
        {"prn", device},
        {"COM0", device},
        {"COM10", std::nullopt},
        {"CONSOLE", std::nullopt},
        {"COM", std::nullopt},
        {"LPT", std::nullopt},
        {"CONX", std::nullopt},
        {"COM\xC2\xB9", std::nullopt},
        {"Delay", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_part_problem(c.part), c.problem) << c.part;
}

TEST(InterfaceChecks, VendorAgainstMaker) {
    struct Case {
        std::string vendor;
        std::string module;
        bool passes;
    };
    // An empty vendor passes. Case is ignored but a space at the end isn't, so "Acme " fails.
    const Case cases[] = {
        {"", "native/Acme/Delay", true},
        {"ACME", "native/acme/Delay", true},
        {"acme", "native/Acme/Delay", true},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "native/\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82/Delay",
         true}, // ΟΔΟΣ and οδος: a capital sigma at the end lowers to the final sigma
        {"Acme Audio", "native/Acme/Delay", false},
        {"Acme ", "native/Acme/Delay", false},
    };
    for (const Case& c : cases) {
        Interface f = sound();
        f.vendor = c.vendor;
        f.module = c.module;
        // Cuts out the maker: native/ is 7 characters, and in native/Acme/Delay the next slash is
        // at 11, so 4 characters are taken, Acme.
        auto parts = c.module.substr(7, c.module.find('/', 7) - 7);
        std::optional<std::string> expected;
        if (!c.passes)
            expected = "it says it's made by " + text::quoted(c.vendor) + ", but its name says \"" +
                       parts + "\"";
        EXPECT_EQ(f.problem(), expected) << c.vendor;
    }
}

TEST(InterfaceChecks, JackAndKnobCounts) {
    const std::string too_many = "it has too many jacks or knobs (at most 64 and 256)";
    Interface f = sound();
    // Exactly at the limits, with the same name repeated, which isn't a problem either.
    f.inputs.assign(64, Input{"in"});
    f.outputs.assign(64, Output{"out"});
    f.params.assign(256, Param{"k", 0, 1, 0, "", "lin", {}});
    EXPECT_EQ(f.problem(), std::nullopt);
    for (int which = 0; which < 3; ++which) {
        // A fresh copy each round, so just one of the three lists is over its limit.
        Interface g = f;
        if (which == 0)
            g.inputs.push_back(Input{"in"});
        else if (which == 1)
            g.outputs.push_back(Output{"out"});
        else
            g.params.push_back(Param{"k", 0, 1, 0, "", "lin", {}});
        EXPECT_EQ(g.problem(), too_many) << which;
        // The kind is judged first.
        g.module = "faust/Delay";
        EXPECT_NE(g.problem(), too_many);
        g.module = "native/Acme/Delay";
        // With a good module name again, the vendor is the fault that must be reported ahead of
        // the count.
        g.vendor = "Other";
        EXPECT_NE(g.problem(), too_many);
    }
}

TEST(InterfaceChecks, KnobRules) {
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::string range = "its knob K has a range that doesn't hold its default";
    const std::string names = "its knob K has names that don't match its positions";
    const std::string scaling = "its knob K has a scaling the plugin doesn't know";
    const std::vector<std::string> three = {"a", "b", "c"};
    struct Case {
        Param knob;
        std::optional<std::string> problem;
    };
    // An enum knob from 0 to 2 has positions 0, 1 and 2, so it needs three names or none; from 1
    // to 2 there are two positions, and three names are too many. Names on a lin or exp knob are
    // refused even when their count would fit. An exp knob starting at 0 or -1 is reported for its
    // scaling, even if it has names as well. Scaling words must match exactly, case included. A
    // NaN default or an infinite limit is a bad range, while 0 to 0 holding 0 passes.
    const Case cases[] = {
        {{"K", 0, 2, 1, "", "enum", three}, std::nullopt},
        {{"K", 0, 2, 1, "", "enum", {"a", "b"}}, names},
        {{"K", 1, 2, 1, "", "enum", three}, names},
        {{"K", 1, 7, 3, "", "enum", {}}, std::nullopt},
        {{"K", 0, 1, 0, "", "lin", {"a", "b"}}, names},
        {{"K", 1, 2, 1, "", "exp", {"a", "b"}}, names},
        {{"K", 0, 2, 1, "", "exp", {"a", "b"}}, scaling},
        {{"K", -1, 2, 1, "", "exp", {}}, scaling},
        {{"K", 20, 20000, 1000, "Hz", "exp", {}}, std::nullopt},
        {{"K", 0, 1, 0, "", "Lin", {}}, scaling},
        {{"K", 0, 1, 0, "", "linear", {}}, scaling},
        {{"K", 0, 1, 0, "", "log", {}}, scaling},
        {{"K", 0, 1, 0, "", "", {}}, scaling},
        {{"K", 0, 1, 2, "", "lin", {}}, range},
        {{"K", 0, 1, -1, "", "lin", {}}, range},
        {{"K", 2, 1, 1.5f, "", "lin", {}}, range},
        {{"K", 0, inf, 1, "", "lin", {}}, range},
        {{"K", -inf, 0, -1, "", "lin", {}}, range},
        {{"K", 0, 1, nan, "", "lin", {}}, range},
        {{"K", 0, 1, 2, "", "log", {}}, range}, // range before scaling
        {{"K", 0, 0, 0, "", "lin", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Interface f = sound();
        f.params = {c.knob};
        EXPECT_EQ(f.problem(), c.problem) << c.knob.scaling << " " << c.knob.min;
    }
}

TEST(InterfaceChecks, FirstBadKnobDecidesAndKnobNamesAreFree) {
    Interface f = sound();
    // The first two knobs have a slash in the name and no name at all: knob names aren't held to
    // the rules for module names. The next two are both faulty, and the earlier one is reported.
    f.params = {Param{"a/b", 0, 1, 0, "", "lin", {}}, Param{"", 0, 1, 0, "", "lin", {}},
                Param{"First", 0, 1, 5, "", "lin", {}}, Param{"Second", 0, 1, 0, "", "x", {}}};
    EXPECT_EQ(f.problem(), "its knob First has a range that doesn't hold its default");
    // Drops both faulty knobs, leaving the oddly named ones.
    f.params.resize(2);
    EXPECT_EQ(f.problem(), std::nullopt);
}

TEST(QuotedForm, Escapes) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"Acme", "\"Acme\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
        {"\x1f\x7f", "\"\\u{1f}\\u{7f}\""},
        {"\xC2\x85", "\"\\u{85}\""},
        {"e\xCC\x81", "\"e\\u{301}\""},               // a combining acute accent
        {"\xE2\x80\x8E", "\"\\u{200e}\""},            // a left-to-right mark
        {"\xC3\xA9/'", "\"\xC3\xA9/'\""},             // é, slash, apostrophe as they are
        {"\xF0\x9F\x8E\xB9", "\"\xF0\x9F\x8E\xB9\""}, // an emoji prints
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::quoted(c.text), c.quoted) << c.text;
}

} // namespace
} // namespace ruvazidiv
