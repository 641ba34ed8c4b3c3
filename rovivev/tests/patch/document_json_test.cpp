/*
 * Checks how a patch is read from JSON and written back: error texts down to line and column,
 * which members may be left out, and a full round trip through the indented and the compact
 * layout. Two helpers wrap the reading: one turns the result into a message for tables of cases,
 * the other hands back the patch itself. The fixture puts the test module specs in force before a
 * test body runs, because Patch::from_json also migrates what it reads and looks up module kinds
 * for that.
 */
#include "fixtures.hpp"

#include "rovivev/json/json.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace rovivev::patch;

namespace {

// The message of a failed read, or "ok".
std::string load(std::string_view text) {
    auto r = Patch::from_json(text);
    return r ? std::string("ok") : r.error().text;
}

Patch loaded(std::string_view text) {
    auto r = Patch::from_json(text);
    // EXPECT is used because GoogleTest's ASSERT macros need a function returning void. After a
    // failed read the caller gets an empty patch, so the test reports the error and goes on
    // without dereferencing a missing value.
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    return r ? *r : Patch{};
}

class PatchJson : public ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so holding this member is enough to
    // have the catalogue in place; no test body here refers to it.
    fixtures::Standard fixture;
};

} // namespace

TEST_F(PatchJson, MinimalPatchIsSevenLines) {
    Patch p = loaded(R"({"modules": [], "cables": []})");
    EXPECT_EQ(p, Patch{});
    // Five members are written even when empty, which with the two braces makes seven lines. The
    // others are left out while they hold their defaults.
    EXPECT_EQ(p.to_json(), "{\n"
                           "  \"name\": \"\",\n"
                           "  \"modules\": [],\n"
                           "  \"cables\": [],\n"
                           "  \"morphs\": [],\n"
                           "  \"variations\": []\n"
                           "}");
    EXPECT_EQ(p.to_compact_json(),
              R"({"name":"","modules":[],"cables":[],"morphs":[],"variations":[]})");
}

// A patch may also be given as an array, its 16 members in order. The length in the error is the
// position of the first required member not found: name has a default, so both [] and ["A"] fail
// at modules with length 1, and ["A", []] fails at cables with length 2. Once these are present
// the rest may be absent, and a 17th value counts as trailing characters.
TEST_F(PatchJson, DocumentErrors) {
    struct Case {
        const char* text;
        // Columns count from 1 and show how far reading had come. In the voices case, 256 fills
        // columns 41 to 43 and the error names 43. A repeated key is reported at its closing
        // quote, column 25, before its value is read. Empty input gives column 0.
        const char* expected;
    } cases[] = {
        {"{}", "missing field `modules` at line 1 column 2"},
        {R"({"name": "A"})", "missing field `modules` at line 1 column 13"},
        {R"({"name": "A", "modules": []})", "missing field `cables` at line 1 column 28"},
        {R"({"modules": [], "modules": [], "cables": []})",
         "duplicate field `modules` at line 1 column 25"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n ", "EOF while parsing a value at line 2 column 1"},
        {"{\"modules\": [], \"cables\": []}\n  \n", "ok"},
        {R"({"modules": [], "cables": []} x)", "trailing characters at line 1 column 31"},
        {"5", "invalid type: integer `5`, expected struct Patch at line 1 column 1"},
        {"null", "invalid type: null, expected struct Patch at line 1 column 4"},
        {"?", "expected value at line 1 column 1"},
        {"[]", "invalid length 1, expected struct Patch with 16 elements at line 1 column 2"},
        {R"(["A"])", "invalid length 1, expected struct Patch with 16 elements at line 1 column 5"},
        {R"(["A", []])",
         "invalid length 2, expected struct Patch with 16 elements at line 1 column 9"},
        {R"(["A", [], []])", "ok"},
        {R"(["A",[],[],[],[],0,null,null,[],[],[],"","","",null,[],7])",
         "trailing characters at line 1 column 56"},
        {R"({"modules": [], "cables": [], "extra": {"a": [1, {"b": null}]}})", "ok"},
        {R"({"modules": [], "cables": [], "extra": [1 2]})",
         "expected `,` or `]` at line 1 column 43"},
        {R"({"modules": [], "cables": [], "voice_mode": "Poly"})",
         "unknown variant `Poly`, expected one of `poly`, `mono`, `legato` at line 1 column 50"},
        {R"({"modules": [], "cables": [], "format": "new"})",
         "unknown variant `new`, expected one of `legacy`, `mixed`, `modern` at line 1 column 45"},
        {R"({"modules": [], "cables": [], "voices": 256})",
         "invalid value: integer `256`, expected u8 at line 1 column 43"},
        {R"({"modules": [], "cables": [], "voices": -1})",
         "invalid value: integer `-1`, expected u8 at line 1 column 42"},
        {R"({"modules": [], "cables": [], "active_variation": 1.5})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 53"},
        {R"({"modules": [], "cables": [], "active_variation": -1})",
         "invalid value: integer `-1`, expected u64 at line 1 column 52"},
        {R"({"name": null, "modules": [], "cables": []})",
         "invalid type: null, expected a string at line 1 column 13"},
        {R"({"modules": null, "cables": []})",
         "invalid type: null, expected a sequence at line 1 column 16"},
        {R"({"modules": [], "cables": [], "composites": {}})",
         "invalid type: map, expected a sequence at line 1 column 45"},
    };
    // The input is streamed after each comparison because the cases share one assertion, and a
    // failure would otherwise not show which text caused it.
    for (const Case& c : cases)
        EXPECT_EQ(load(c.text), c.expected) << c.text;
}

TEST_F(PatchJson, NestingLimitCountsThePatchObject) {
    auto with_extra = [](int depth) {
        // The patch object is level 1, the extra value's arrays 2 and up.
        return R"({"modules": [], "cables": [], "x": )" +
               std::string(static_cast<std::size_t>(depth - 1), '[') +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    // The patch object and 126 nested arrays make 127 levels, the deepest accepted. The limit
    // holds even though the member is unknown and its value is dropped.
    EXPECT_EQ(load(with_extra(127)), "ok");
    // The text before the first bracket is 35 characters long, so the 127th bracket, which opens
    // level 128, stands at column 162. The error comes at that bracket, before a closing one is
    // seen.
    EXPECT_EQ(load(with_extra(128)), "recursion limit exceeded at line 1 column 162");
}

TEST_F(PatchJson, DebugTextOfALoadError) {
    auto r = Patch::from_json("{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LoadError::Kind::Json);
    EXPECT_EQ(r.error().debug(), "Json(\"missing field `modules` at line 1 column 2\")");
    // Built by hand to cover the escapes: quote, backslash, newline and tab get short forms, while
    // the control character 1 is written as a hexadecimal code in braces.
    LoadError odd{LoadError::Kind::BadFile, "a\"b\\c\nd\te\x01"};
    EXPECT_EQ(odd.debug(), "BadFile(\"a\\\"b\\\\c\\nd\\te\\u{1}\")");
}

TEST_F(PatchJson, OptionalMembersAndWhatIsWrittenBack) {
    Patch p = loaded(R"({"modules": [], "cables": [], "voice_mode": null, "format": null,
                         "voices": 0, "active_variation": 0})");
    EXPECT_FALSE(p.voice_mode);
    EXPECT_FALSE(p.format);
    // Zero voices is a value, distinct from no voices, so it has to survive reading and be written
    // again.
    EXPECT_EQ(p.voices, std::optional<std::uint8_t>(0));
    std::string text = p.to_json();
    EXPECT_NE(text.find("\"voices\": 0"), std::string::npos);
    EXPECT_EQ(text.find("voice_mode"), std::string::npos);
    // Unlike voices, an active variation of 0 is the default and is left out.
    EXPECT_EQ(text.find("active_variation"), std::string::npos);

    // An enum value may also be written as an object with the variant as its single key and null
    // as the value.
    EXPECT_EQ(loaded(R"({"modules": [], "cables": [], "voice_mode": {"mono": null}})").voice_mode,
              VoiceMode::mono);
    Patch mixed = loaded(R"({"modules": [], "cables": [], "format": "mixed"})");
    EXPECT_EQ(mixed.format, Format::mixed);
    EXPECT_NE(mixed.to_json().find("\"format\": \"mixed\""), std::string::npos);
    // Unknown members are accepted but not kept, so the output equals that of an empty patch.
    EXPECT_EQ(loaded(R"({"modules": [], "cables": [], "x": 1})").to_json(), Patch{}.to_json());
}

TEST_F(PatchJson, FullPatchRoundTrips) {
    // Sets members to values other than their defaults, so that one lost in writing or reading
    // shows up in the comparison. The cables avoid retired inputs and inputs with a depth knob;
    // otherwise the migration in from_json would change them and the patches would differ.
    Patch p;
    p.name = "Lead \"1\"\n";
    ModuleInst vco{
        .kind = "kel/VCO", .id = 1, .name = "VCO1", .params = {0.5f, -8.0f, 600.0f}, .modes = {2}};
    vco.set_place(35, 4);
    ModuleInst fx{.kind = "kel/Mixer", .id = 257, .area = Area::fx, .params = {}};
    fx.file = "a.wav";
    fx.text = "x = 1;\n";
    ModuleInst legacy{.kind = "OscB", .id = 2, .type_id = 7, .params = {64.0f, 100.0f}};
    legacy.set_place(34, 0);
    p.modules = {vco, fx, legacy};
    p.cables = {
        CableSpec{.from = 1, .from_port = 0, .to = 2, .to_port = 0, .color = 0},
        CableSpec::to_knob(1, 0, 2, 1, 0.5625f),
        CableSpec{
            .from = 2, .from_port = 1, .to = 1, .to_port = 2, .from_input = true, .amount = -4.0f}};
    p.morphs = {MorphSpec{3, 1, 0, 0.25f, 0.75f}};
    Variation v;
    // The tiny second value checks that floats are written with enough digits to come back
    // exactly.
    v.params = {{1, 0, 0.5f}, {2, 1, 7.038531e-26f}};
    v.morphs = {{3, 1, 0, 0.5f}};
    v.dials = {0.0f, 1.0f, 0.125f};
    v.settings.volume = 200;
    v.settings.octave_shift = -2;
    v.settings.morph_modes[1] = 2;
    v.settings.arpeggiator = {1, 2, 3, 4};
    v.settings.sustain = false;
    p.variations = {v, Variation{}};
    p.active_variation = 1;
    p.voices = 8;
    p.voice_mode = VoiceMode::legato;
    p.knobs = {{3, ParamRef::module(12, 4)}};
    p.controllers = {{7, ParamRef::setting(2, 0)}, {1, ParamRef::macro(12)}};
    p.labels = {{ParamRef::setting(1, 8), {"Lead"}}, {ParamRef::module(1, 2), {}}};
    p.notes = "line 1\nline 2 \xc3\xa9";
    p.author = "me";
    p.type = "Lead";
    p.format = Format::modern;
    rovivev::composite::CompositeDef def;
    def.name = "Pad";
    def.category = "pads";
    def.modules = {ModuleInst{.kind = "kel/VCO", .id = 1}};
    def.inputs = {{"In", {{1, 0}, {1, 1}}}};
    def.outputs = {{"Out", {1, 0}}};
    def.params = {{"Level", 1, 2}};
    def.modes = {{"Wave", 1, 0}};
    def.panel = rovivev::composite::Layout{2.5f, {{0, 1.0f, 2.0f}}, {}, {}, {}};
    rovivev::composite::CompositeDef inner;
    inner.name = "Inner";
    inner.modules = {ModuleInst{.kind = "kel/Mixer", .id = 3}};
    def.composites = {inner};
    p.composites = {def};

    std::string text = p.to_json();
    // A second, independent parser has to accept the text, so a mistake shared by the writer and
    // the reader here cannot hide.
    EXPECT_TRUE(nlohmann::json::accept(text));
    Patch back = loaded(text);
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.to_json(), text);

    // The compact layout carries the same record.
    std::string compact = p.to_compact_json();
    // The first blank in the compact text must be the one inside the patch name, after "Lead". The
    // newline in that name is escaped and does not count.
    EXPECT_EQ(compact.find_first_of(" \n"), compact.find(' ', compact.find("Lead")));
    // Reads through Patch::read with a reader supplied by the caller, the way a patch nested in
    // another document would be read.
    auto embedded = rovivev::json::read_document(
        compact, [](rovivev::json::Reader& in) { return Patch::read(in); });
    ASSERT_TRUE(embedded);
    EXPECT_EQ(*embedded, p);
    // Comparing parsed values ignores spacing and key order, which leaves only a difference in
    // content to fail.
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(compact));
}
