/*
 * Tests the way from JSON text to a definition or an error message. Small helpers build valid text
 * around the part under test, and tables of cases run through KeyboardDef::from_json. They cover
 * defaults, a full definition, the velocity modes, refusals with their messages, and odd input
 * that must still pass. The last tests look at the place named in a reader message and at the
 * escaped debug form.
 */
#include "keyboards/definition.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using keyboards::KeyboardDef;

// A small valid definition; `top` adds top-level members, `keys` replaces the key list.
std::string text(const std::string& top,
                 const std::string& keys = R"({"shape": {"rect": [0, 0, 1, 1]}, "note": 60})") {
    // `top` lands between "size" and "keys" and gets its comma only when it is not empty, so
    // text("") is valid as it stands. A `top` that repeats "name" makes a duplicate field. `keys`
    // is pasted in unchanged, so it can hold several keys parted by commas, or a broken one.
    return R"({"name": "T", "size": [10, 10], )" + top + (top.empty() ? "" : ", ") +
           R"("keys": [)" + keys + "]}";
}

// A key whose rect is sound, so that a refusal can come only from `members`. It names no note, cc
// or action itself; the caller has to supply one when the key should pass.
std::string key(const std::string& members) {
    return R"({"shape": {"rect": [0, 0, 1, 1]}, )" + members + "}";
}

// Gives just the three required members, name, size and keys, and pins the value that the others
// take. A change to a default in KeyboardDef breaks this test, and would change how existing files
// without that member play.
TEST(KeyboardDef, DefaultsFillWhatIsLeftOut) {
    const auto d = KeyboardDef::from_json(R"({"name": "N", "size": [1, 2], "keys": []})");
    ASSERT_TRUE(d.ok()) << d.error().message;
    // Format stays empty when absent, and the checks accept that.
    EXPECT_EQ(d->format, std::nullopt);
    EXPECT_EQ(d->version, 1u);
    EXPECT_EQ(d->name, "N");
    EXPECT_EQ(d->size, (std::array<float, 2>{1.0f, 2.0f}));
    EXPECT_EQ(d->channel, 0);
    // Compares the variant as a whole, so both the chosen mode and its two numbers must match.
    EXPECT_EQ(d->velocity.mode,
              (decltype(d->velocity.mode){keyboards::Velocity::Position{0.3f, 1.0f}}));
    EXPECT_EQ(d->slide, keyboards::Slide::glissando);
    EXPECT_EQ(d->bend_per_width, 1.0f);
    EXPECT_FALSE(d->timbre);
    EXPECT_TRUE(d->pressure);
    EXPECT_TRUE(d->keys.empty());
}

// Sets each top-level member and each key member at least once. "value" stands before "mode" in
// the velocity, which works because the members are kept first and read afterwards.
TEST(KeyboardDef, ReadsEveryField) {
    const auto d = KeyboardDef::from_json(R"(
  {"format": "kelvane-keyboard", "version": 1, "name": "All", "size": [4.5, 3],
   "channel": 15, "velocity": {"value": 0.5, "mode": "fixed"}, "slide": "bend",
   "bend_per_width": -2, "timbre": true, "pressure": false,
   "keys": [
     {"shape": {"polygon": [[0, 0], [1, 0], [0, 1.5]]}, "note": 127, "channel": 3,
      "label": "a\"b", "color": "#fff"},
     {"shape": {"rect": [1, 2, 3, 4]}, "cc": 64, "note": null, "action": null, "label": null},
     {"shape": {"rect": [0, 0, 1, 1]}, "action": "octave_down", "color": null}
   ]}
)");
    ASSERT_TRUE(d.ok()) << d.error().message;
    // Starts from the defaults and changes what the text sets. Version is not assigned, since the
    // text's 1 is the default.
    KeyboardDef want;
    want.format = "kelvane-keyboard";
    want.name = "All";
    want.size = {4.5f, 3.0f};
    want.channel = 15;
    want.velocity.mode = keyboards::Velocity::Fixed{0.5f};
    want.slide = keyboards::Slide::bend;
    want.bend_per_width = -2.0f;
    want.timbre = true;
    want.pressure = false;
    keyboards::Key a;
    // Corners are compared in the order given. The polygon and the two rects cover both shape
    // variants.
    a.shape = keyboards::Polygon{{{0, 0}, {1, 0}, {0, 1.5f}}};
    a.note = 127;
    a.channel = 3;
    a.label = "a\"b";
    a.color = "#fff";
    // The text gives this key's note, action and label as null. They are left unset here, so the
    // comparison shows that null reads the same as absent.
    keyboards::Key b;
    b.shape = keyboards::Rect{1, 2, 3, 4};
    b.cc = 64;
    keyboards::Key c;
    // octave_down is the second name in the reader's list, so this catches a list that no longer
    // follows the enumerators.
    c.action = keyboards::Action::octave_down;
    c.shape = keyboards::Rect{0, 0, 1, 1};
    want.keys = {a, b, c};
    // One comparison of whole definitions, including the number and order of the keys.
    EXPECT_EQ(*d, want);
}

TEST(KeyboardDef, VelocityModes) {
    using V = keyboards::Velocity;
    // A mode must not read the members it has no use for. Position passes with a string as "value"
    // and with the unknown "extra"; fixed passes with an object as "min". The first three cases
    // also show that min and max fall back separately, to 0.3 and 1.0.
    const struct {
        const char* velocity;
        V want;
    } cases[] = {
        {R"({"mode": "position"})", V{V::Position{0.3f, 1.0f}}},
        {R"({"min": 0.1, "mode": "pressure"})", V{V::Pressure{0.1f, 1.0f}}},
        {R"({"mode": "position", "max": 0.5, "value": "not read", "extra": [1]})",
         V{V::Position{0.3f, 0.5f}}},
        {R"({"mode": "fixed", "value": 1, "min": {}})", V{V::Fixed{1.0f}}},
    };
    for (const auto& c : cases) {
        // Wraps the velocity as a top-level member in an otherwise valid text, so a failure points
        // at the velocity.
        const auto d = KeyboardDef::from_json(text(std::string(R"("velocity": )") + c.velocity));
        ASSERT_TRUE(d.ok()) << c.velocity << ": " << d.error().message;
        EXPECT_EQ(d->velocity, c.want) << c.velocity;
    }
}

// Texts that fail: the exact message of a check, or how the reader's message begins.
TEST(KeyboardDef, Refusals) {
    // Some texts are wrong in two ways to pin the order of the checks: format comes before
    // version, version before channel, and size before channel. A size of [0, 10] with channel 16
    // reports the size.
    const struct {
        // Pairs of near values show where reader and checks meet. Channel 255 fits a byte, is read
        // and then fails its check with an exact message; 256 does not fit and is the reader's
        // "invalid value". Version 4294967295 and 4294967296 part in the same way at 32 bits.
        std::string text;
        // For the format cases this holds the name as the message quotes it, with quotes,
        // backslashes and newlines escaped.
        std::string message;
        // True compares the whole message. False looks for the text anywhere in it, which leaves
        // room for the position the reader adds.
        bool exact;
    } cases[] = {
        // Checks, in their order.
        {text(R"("format": "KELVANE-KEYBOARD")"),
         R"(format Some("KELVANE-KEYBOARD"): not a keyboard file)", true},
        {text(R"("format": "a\"b\\c\n")"), R"(format Some("a\"b\\c\n"): not a keyboard file)",
         true},
        {text(R"("format": "x", "version": 2)"), R"(format Some("x"): not a keyboard file)", true},
        {text(R"("version": 2, "channel": 20)"), "version 2: this build reads version 1", true},
        {text(R"("version": 0)"), "version 0: this build reads version 1", true},
        {text(R"("version": 4294967295)"), "version 4294967295: this build reads version 1", true},
        {R"({"name": "T", "size": [0, 10], "channel": 16, "keys": []})",
         "size: width and height must be above 0", true},
        {R"({"name": "T", "size": [10, -1], "keys": []})", "size: width and height must be above 0",
         true},
        {text(R"("channel": 16)"), "channel 16: 0..15", true},
        {text(R"("channel": 255)"), "channel 255: 0..15", true},
        {text("", key(R"("note": 1, "cc": 2)")), "key 0: needs exactly one of note, cc, action",
         true},
        {text("", key(R"("note": null, "label": "x")")),
         "key 0: needs exactly one of note, cc, action", true},
        {text("", key(R"("note": 1, "cc": 2, "action": "octave_up")")),
         "key 0: needs exactly one of note, cc, action", true},
        {text("", key(R"("note": 128)")), "key 0: note and cc are 0..127, channel 0..15", true},
        {text("", key(R"("cc": 200)")), "key 0: note and cc are 0..127, channel 0..15", true},
        {text(R"("channel": 3)", key(R"("note": 1, "channel": 16)")),
         "key 0: note and cc are 0..127, channel 0..15", true},
        {text("", R"({"shape": {"rect": [0, 0, 0, 1]}, "note": 1})"),
         "key 0: a rect needs a width and height above 0", true},
        {text("", R"({"shape": {"rect": [0, 0, 1, -1]}, "note": 1})"),
         "key 0: a rect needs a width and height above 0", true},
        {text("", R"({"shape": {"polygon": [[0, 0], [1, 1]]}, "note": 1})"),
         "key 0: a polygon needs 3 corners or more", true},
        {text("", R"({"shape": {"polygon": []}, "note": 1})"),
         "key 0: a polygon needs 3 corners or more", true},
        // All checks of one key before the next: key 1 fails before key 3.
        {text("", key(R"("note": 1)") + R"(, {"shape": {"rect": [0, 0, 0, 1]}, "note": 1}, )" +
                      key(R"("note": 2)") + ", " + key(R"("note": 1, "cc": 1)")),
         "key 1: a rect needs a width and height above 0", true},
        {text("", key(R"("note": 1)") + ", " + key(R"("cc": 1, "action": "octave_up")")),
         "key 1: needs exactly one of note, cc, action", true},
        // The reader's own refusals.
        {R"({"name": "T", "size": [10, 10]})", "missing field `keys`", false},
        {R"({"size": [10, 10], "keys": []})", "missing field `name`", false},
        {R"({"name": "T", "keys": []})", "missing field `size`", false},
        {text(R"("extra": 1)"), "unknown field `extra`", false},
        {text(R"("name": "again")"), "duplicate field `name`", false},
        {text(R"("channel": 256)"), "invalid value", false},
        {text(R"("channel": -1)"), "invalid value", false},
        {text(R"("version": 4294967296)"), "invalid value", false},
        {text("", key(R"("note": 256)")), "invalid value", false},
        {text("", key(R"("note": 60.5)")), "invalid type", false},
        {text("", key(R"("note": 1, "extra": 0)")), "unknown field `extra`", false},
        {text("", key(R"("note": 1, "note": 2)")), "duplicate field `note`", false},
        {text("", R"({"note": 1})"), "missing field `shape`", false},
        {text("", R"({"shape": {"circle": [0, 0, 1]}, "note": 1})"), "unknown variant `circle`",
         false},
        {text("", R"({"shape": {"rect": [0, 0, 1, 1], "polygon": []}, "note": 1})"), "single key",
         false},
        {text("", R"({"shape": {}, "note": 1})"), "invalid length 0", false},
        {text("", R"({"shape": {"rect": [0, 0, 1]}, "note": 1})"), "invalid length 3", false},
        {text("", R"({"shape": {"rect": [0, 0, 1, 1, 1]}, "note": 1})"), "trailing characters",
         false},
        {text("", R"({"shape": {"polygon": [[0, 0], [1], [0, 1]]}, "note": 1})"),
         "invalid length 1", false},
        {text("", key(R"("action": "octave")")), "unknown variant `octave`", false},
        {text(R"("velocity": {"mode": "fixed"})"), "missing field `value`", false},
        {text(R"("velocity": {"min": 0.1})"), "missing field `mode`", false},
        {text(R"("velocity": {"mode": "soft"})"),
         "unknown variant `soft`, expected one of `fixed`, `position`, `pressure`", false},
        {text(R"("velocity": {"mode": "position", "min": "low"})"), "invalid type", false},
        {text(R"("slide": "wobble")"), "unknown variant `wobble`", false},
        {text(R"("slide": null)"), "invalid type", false},
        {text(R"("timbre": null)"), "invalid type", false},
        {text(R"("version": null)"), "invalid type", false},
        {R"({"name": "T", "size": [10], "keys": []})", "invalid length 1", false},
        {R"({"name": "T", "size": [10, 10, 10], "keys": []})", "trailing characters", false},
        {text("") + " x", "trailing characters", false},
        {R"(["T", [10, 10]])", "invalid type", false},
        {"", "EOF", false},
    };
    for (const auto& c : cases) {
        const auto d = KeyboardDef::from_json(c.text);
        // Asserts, because the lines below read the error, which is there only when the text was
        // refused.
        ASSERT_FALSE(d.ok()) << c.text;
        if (c.exact)
            EXPECT_EQ(d.error().message, c.message) << c.text;
        else
            EXPECT_NE(d.error().message.find(c.message), std::string::npos)
                << c.text << "\n  gave: " << d.error().message;
    }
}

TEST(KeyboardDef, Acceptances) {
    // Values that look wrong but must pass: three corners on one line, a bend of -100, a fixed
    // velocity of 7, an empty name, and a rect outside the stated size. Velocity is clamped when a
    // note starts, so 7 plays as 1. The last text has whitespace on both sides, which the final
    // end-of-text test must let through.
    const char* cases[] = {
        R"({"format": null, "name": "T", "size": [1, 1], "keys": []})",
        // Only the checks listed refuse: geometry, labels and names pass as given.
        R"({"name": "", "size": [1, 1], "bend_per_width": -100, "velocity": {"mode": "fixed", "value": 7},
            "keys": [{"shape": {"polygon": [[0, 0], [1, 1], [2, 2]]}, "note": 0, "label": "", "color": "red"},
                     {"shape": {"rect": [-50, 900, 1, 1]}, "cc": 127, "channel": 15}]})",
        " \t\r\n{\"name\": \"T\", \"size\": [1, 1], \"keys\": []} \n",
    };
    for (const char* c : cases) {
        const auto d = KeyboardDef::from_json(c);
        EXPECT_TRUE(d.ok()) << c << ": " << (d.ok() ? "" : d.error().message);
    }
}

TEST(KeyboardDef, ReaderMessagesTellWhere) {
    // The newline after the first member puts the unknown "bogus" on the second line. The test
    // looks for the line alone, so the rest of the wording can change.
    const auto d = KeyboardDef::from_json("{\"name\": \"T\",\n \"bogus\": 1}");
    ASSERT_FALSE(d.ok());
    EXPECT_NE(d.error().message.find("line 2"), std::string::npos) << d.error().message;
}

TEST(KeyboardDef, ErrorDebugForm) {
    // The message holds a quote pair, a backslash and a real tab; each must come out as its
    // two-character escape.
    EXPECT_EQ((keyboards::Error{"say \"hi\"\\\t"}).debug(), R"(Error("say \"hi\"\\\t"))");
    EXPECT_EQ(keyboards::quoted(std::string("a\x01\x7f"
                                            "é",
                                            5)),
              "\"a\\u{1}\\u{7f}é\"");
}

} // namespace
