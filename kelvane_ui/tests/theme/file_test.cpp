/*
 * Checks the path of a theme from JSON to a `Theme` and back, then the geometry of a background
 * picture. Reading is driven by a folder of fixtures: each is parsed, its messages are compared
 * with the text file beside it, and a check looked up by the file's stem examines the values.
 * Writing is held by one exact text, by short fragments and by a seeded random round trip. The
 * built-in themes, fetched by position, supply the expected colours, so their order matters here.
 */
#include "kelvane_ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace kelvane_ui::theme {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as stored, so texts compare byte for byte. A file that can't be
// opened gives an empty string, not an error.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line feed at the very end adds no extra entry, and an empty text gives an empty vector. An
// empty .warnings file therefore equals "no warnings".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

const Theme& matrix() {
    return Theme::built_in()[0];
}
const Theme& dusk() {
    return Theme::built_in()[1];
}
const Theme& paper() {
    return Theme::built_in()[2];
}

// What each fixture reads as, beyond its warnings.
const std::map<std::string, std::function<void(const Theme&)>>& checks() {
    // Keyed by fixture stem. A fixture without an entry has only its warnings compared, but an
    // entry without a readable fixture fails the count at the end of the Fixtures test.
    static const std::map<std::string, std::function<void(const Theme&)>> c = {
        {"only_name",
         [](const Theme& t) {
             EXPECT_EQ(t.name, "Mine");
             // Without other settings the colours are those of the first built-in theme.
             EXPECT_EQ(t.colors, matrix().colors);
             EXPECT_FALSE(t.background);
         }},
        {"base_case",
         [](const Theme& t) {
             EXPECT_EQ(t.name, "Night");
             EXPECT_EQ(t.colors, dusk().colors);
         }},
        {"base_alias", [](const Theme& t) { EXPECT_EQ(t.colors, matrix().colors); }},
        {"base_blank", [](const Theme& t) { EXPECT_EQ(t.colors, matrix().colors); }},
        {"base_null",
         [](const Theme& t) {
             EXPECT_EQ(t.colors, matrix().colors);
             EXPECT_FALSE(t.background);
         }},
        {"base_unknown",
         [](const Theme& t) {
             // The expected theme is a copy with just the awaited changes, so comparing whole
             // themes also catches a value that changed by mistake.
             Theme want = matrix();
             want.name = "Sunrise";
             want[Role::accent] = 0xff0000ffu;
             EXPECT_EQ(t, want);
         }},
        {"colors",
         [](const Theme& t) {
             Theme want = paper();
             want.name = "Colours";
             want[Role::text] = 0x020202ffu;
             want[Role::accent] = 0xabcdefffu;
             // Colours are packed as red, green, blue, alpha from the top byte down: here the
             // alpha is 0x44, while the two above are opaque with 0xff.
             want[Role::dim] = 0x11223344u;
             EXPECT_EQ(t, want);
         }},
        {"background_full",
         [](const Theme& t) {
             // A failed ASSERT returns from this lambda only. It keeps the empty optional from
             // being dereferenced, and the fixture loop goes on with the next file.
             ASSERT_TRUE(t.background);
             const Background& b = *t.background;
             EXPECT_EQ(b.image, "stars.png");
             EXPECT_EQ(b.size, BackgroundSize::scaled(2.5f));
             EXPECT_TRUE(b.repeat_x);
             EXPECT_FALSE(b.repeat_y);
             EXPECT_EQ(b.anchor_x, 1.0f);
             EXPECT_EQ(b.anchor_y, 1.0f);
             EXPECT_FALSE(b.fixed);
             EXPECT_FALSE(b.smooth);
             // Compared without tolerance: the number read must be the very float that the literal
             // gives.
             EXPECT_EQ(b.opacity, 0.35f);
         }},
        {"background_defaults",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             // Compares with a background where only the image is set. The lines after it spell
             // the defaults out, since a changed default in the struct would alter both sides of
             // this comparison and go unnoticed.
             EXPECT_EQ(*t.background, Background{.image = "/pictures/wall.jpg"});
             const Background& b = *t.background;
             EXPECT_EQ(b.size.kind, BackgroundSize::Kind::cover);
             EXPECT_FALSE(b.repeat_x || b.repeat_y);
             EXPECT_EQ(b.anchor_x, 0.5f);
             EXPECT_EQ(b.anchor_y, 0.5f);
             EXPECT_TRUE(b.fixed && b.smooth);
             EXPECT_EQ(b.opacity, 1.0f);
         }},
        {"background_string", [](const Theme& t) { EXPECT_FALSE(t.background); }},
        {"background_list", [](const Theme& t) { EXPECT_FALSE(t.background); }},
        {"background_no_image", [](const Theme& t) { EXPECT_FALSE(t.background); }},
        {"background_blank_image", [](const Theme& t) { EXPECT_FALSE(t.background); }},
        {"background_image_number", [](const Theme& t) { EXPECT_FALSE(t.background); }},
        {"background_bad",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             // Refused settings leave their defaults in place and don't cost the theme its
             // picture.
             EXPECT_EQ(*t.background, Background{.image = "a.png"});
         }},
        {"background_bad_words",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             EXPECT_EQ(*t.background, Background{.image = "a.png"});
         }},
        {"size_64",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             // 64 is the largest scale accepted, so this is the inclusive end of the range; the
             // next fixture's size falls back to cover.
             EXPECT_EQ(t.background->size, BackgroundSize::scaled(64));
             EXPECT_EQ(t.background->anchor_x, 0.0f);
             EXPECT_EQ(t.background->anchor_y, 0.0f);
         }},
        {"size_64_5",
         [](const Theme& t) { EXPECT_EQ(t.background->size.kind, BackgroundSize::Kind::cover); }},
        {"size_0",
         [](const Theme& t) { EXPECT_EQ(t.background->size.kind, BackgroundSize::Kind::cover); }},
        {"size_true",
         [](const Theme& t) { EXPECT_EQ(t.background->size.kind, BackgroundSize::Kind::cover); }},
        {"size_original",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             // The original size has no kind of its own: it is a scale of 1, which the writer
             // turns back into the word.
             EXPECT_EQ(t.background->size, BackgroundSize::scaled(1));
             EXPECT_TRUE(t.background->repeat_x && t.background->repeat_y);
             EXPECT_EQ(t.background->anchor_x, 0.5f);
             EXPECT_EQ(t.background->anchor_y, 0.5f);
         }},
        {"opacity_edges",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             EXPECT_EQ(t.background->opacity, 1.0f);
             EXPECT_EQ(t.background->size.kind, BackgroundSize::Kind::contain);
             EXPECT_FALSE(t.background->repeat_x);
             EXPECT_TRUE(t.background->repeat_y);
         }},
        {"opacity_zero",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             EXPECT_EQ(t.background->image, "a.png");
             // Zero is a valid opacity: the background stays present and the value isn't replaced
             // by the default of 1.
             EXPECT_EQ(t.background->opacity, 0.0f);
             EXPECT_EQ(t.background->size.kind, BackgroundSize::Kind::stretch);
             EXPECT_FALSE(t.background->repeat_x || t.background->repeat_y);
             EXPECT_EQ(t.background->anchor_x, 0.5f);
             EXPECT_EQ(t.background->anchor_y, 0.5f);
         }},
        {"opacity_one",
         [](const Theme& t) {
             ASSERT_TRUE(t.background);
             EXPECT_EQ(t.background->opacity, 1.0f);
             EXPECT_TRUE(t.background->repeat_x && t.background->repeat_y);
             EXPECT_EQ(t.background->anchor_x, 1.0f);
             EXPECT_EQ(t.background->anchor_y, 0.5f);
         }},
    };
    return c;
}

// Each fixture NAME.json has NAME.warnings (the expected warnings, one a line)
// or NAME.error (the expected error).
TEST(ThemeFiles, Fixtures) {
    fs::path dir = KEL_UI_THEME_DATA;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json")
            files.push_back(e.path());
    // Directory order is unspecified; sorting makes failures appear in the same order on each run.
    std::sort(files.begin(), files.end());
    // A lower limit on the fixtures found. The count at the end can't notice the loss of one that
    // has no entry in checks().
    ASSERT_GE(files.size(), 30u);
    std::size_t checked = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string stem = file.stem().string();
        fs::path warnings = dir / (stem + ".warnings");
        fs::path error = dir / (stem + ".error");
        // Exactly one of the two files must exist: with both or neither, the two values are equal
        // and the test stops.
        ASSERT_NE(fs::exists(warnings), fs::exists(error));
        auto read = Theme::from_json(read_text(file));
        if (fs::exists(error)) {
            ASSERT_FALSE(read.ok());
            // Only the first line of the .error file counts. An empty file makes at(0) throw,
            // which also fails the test.
            EXPECT_EQ(read.error(), lines_of(read_text(error)).at(0));
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        // Order and number of the warnings matter, not just their presence.
        EXPECT_EQ(read->warnings, lines_of(read_text(warnings)));
        auto check = checks().find(stem);
        if (check != checks().end()) {
            check->second(read->theme);
            ++checked;
        }
    }
    // Stems are unique within the folder, so an entry is counted at most once. A smaller count
    // means that a fixture was renamed, removed or now ends in an error.
    EXPECT_EQ(checked, checks().size());
}

// The texts are fragments with the variable parts left out, such as the name between two quotes. A
// message added to the reader needs a fragment here as well as a fixture, as nothing collects them
// from the reader itself.
TEST(ThemeFiles, EveryWarningTextIsCovered) {
    // One fixture at least for each warning and for both errors.
    const char* texts[] = {
        "no built-in theme \"",
        "\" is no colour of a theme",
        "\" isn't a colour (#rrggbb)",
        "background: isn't a list of settings ({\"image\": \"…\"})",
        "\" is no setting of a background",
        "background: needs an \"image\": a picture's file name (PNG or JPEG)",
        "\": cover, contain, stretch, original or a number",
        ": a number above 0, at most 64",
        "background: repeat \"",
        "background: repeat 1",
        "background: position \"",
        "background: position 3",
        ": true or false",
        ": a number from 0 to 1",
        "a theme needs a name",
        "not a theme: ",
    };
    // Warnings and errors go into one string, so a fragment may come from any of the files and
    // their order doesn't matter.
    std::string all;
    for (const auto& e : fs::directory_iterator(fs::path(KEL_UI_THEME_DATA)))
        if (e.path().extension() != ".json")
            all += read_text(e.path());
    for (const char* t : texts)
        EXPECT_NE(all.find(t), std::string::npos) << t;
}

// In the raw string \t is a JSON escape, which the parser turns into a tab. Trimming then leaves
// an empty name, and the valid base doesn't rescue it.
TEST(ThemeFiles, ANameOfSpacesIsRefusedWhateverElse) {
    auto r = Theme::from_json(R"({"name": " \t ", "base": "Dusk"})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "a theme needs a name");
}

// Values are taken by position, name first and base second. The lower-case "dusk" still finds the
// built-in theme.
TEST(ThemeFiles, TheRecordMayBeAnArrayOfItsFields) {
    auto r = Theme::from_json(R"(["Listed", "dusk"])");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->theme.name, "Listed");
    EXPECT_EQ(r->theme.colors, dusk().colors);
}

// Any change to key order, indentation or number format breaks this test. It also shows the two
// colour forms: 0x12ab34ff is opaque and becomes "#12ab34", while 0x0000007f keeps its alpha as
// "#0000007f".
TEST(ThemeFiles, WritingIsByteExact) {
    Theme t = dusk();
    t.name = "Quoted \"night\"";
    t[Role::accent] = 0x12ab34ffu;
    t[Role::shadow] = 0x0000007fu;
    // The byte 0xff is not valid UTF-8 and must come out as the replacement character U+FFFD.
    // Anchors 0.5 and 1 become "bottom", and repeating in x alone becomes "x".
    t.background = Background{
        .image = "pictures/stars \xff.png",
        .size = BackgroundSize::scaled(0.5f),
        .anchor_x = 0.5f,
        .anchor_y = 1,
        .opacity = 0.35f,
        .repeat_x = true,
        .repeat_y = false,
        .fixed = false,
        .smooth = true,
    };
    // In a raw string the backslashes before the quotes belong to the expected text, and so does
    // the line feed after the last brace.
    const char* want = R"({
  "name": "Quoted \"night\"",
  "base": "Dusk",
  "background": {
    "image": "pictures/stars �.png",
    "size": 0.5,
    "repeat": "x",
    "position": "bottom",
    "fixed": false,
    "opacity": 0.35,
    "smooth": true
  },
  "colors": {
    "window": "#1c2025",
    "panel": "#242930",
    "panel_border": "#30363f",
    "well": "#171a1e",
    "module_border": "#30363f",
    "list": "#1e2227",
    "list_border": "#30363f",
    "button": "#20252b",
    "button_bar": "#262c33",
    "button_border": "#363d47",
    "button_hover": "#2c333b",
    "button_hover_border": "#48515c",
    "row_hover": "#2a3038",
    "selected": "#23393a",
    "brand_hover": "#242930",
    "divider": "#343b44",
    "accent": "#12ab34",
    "accent_soft": "#bfe3d4",
    "value": "#d5e6df",
    "text": "#c8cdd4",
    "text_button": "#bac0c9",
    "brand_second": "#c8cdd4",
    "secondary": "#9ca5b0",
    "label": "#8a949f",
    "muted": "#737d88",
    "faint": "#5f6974",
    "ring": "#3d454f",
    "knob_well": "#20252b",
    "warning": "#e2b56e",
    "success": "#8fd0a2",
    "error": "#e3897e",
    "cable_red": "#d97a72",
    "cable_blue": "#72a0d9",
    "cable_yellow": "#d4c170",
    "cable_orange": "#dd9d66",
    "cable_green": "#82c282",
    "cable_purple": "#ab93d9",
    "cable_white": "#cdd3da",
    "legacy": "#b09c78",
    "shadow": "#0000007f",
    "dim": "#0b0d10b8"
  }
}
)";
    // Naming a base adds its line but shortens nothing: colours equal to those of the base are
    // written too.
    EXPECT_EQ(t.to_json("Dusk"), want);
}

// Cuts out the text from the background key up to the colors key, so it relies on the writer
// putting them in that order. The two leading spaces match keys at the outer level only.
std::string background_lines(const Background& b) {
    Theme t = matrix();
    t.background = b;
    std::string text = t.to_json();
    auto start = text.find("  \"background\"");
    auto end = text.find("  \"colors\"");
    return text.substr(start, end - start);
}

TEST(ThemeFiles, WritingWordsAndNumbers) {
    // 36 is the length of the expected start. With no base and no background, neither key is
    // written and the colours follow the name directly.
    EXPECT_EQ(matrix().to_json().substr(0, 36), "{\n  \"name\": \"Matrix\",\n  \"colors\": {\n");
    Background b{.image = "a.png"};
    // The fragments include the comma and line feed so that a longer value can't match: "2," is
    // not found in "2.5,".
    EXPECT_NE(background_lines(b).find("\"size\": \"cover\",\n"), std::string::npos);
    EXPECT_NE(background_lines(b).find("\"position\": \"center\",\n"), std::string::npos);
    EXPECT_NE(background_lines(b).find("\"repeat\": \"none\",\n"), std::string::npos);
    EXPECT_NE(background_lines(b).find("\"opacity\": 1,\n"), std::string::npos);
    b.size = BackgroundSize::scaled(1);
    EXPECT_NE(background_lines(b).find("\"size\": \"original\",\n"), std::string::npos);
    b.size = BackgroundSize::scaled(2);
    EXPECT_NE(background_lines(b).find("\"size\": 2,\n"), std::string::npos);
    // The float's exact value is nearer 0.1000000015; the writer must give the short form.
    b.size = BackgroundSize::scaled(0.1f);
    EXPECT_NE(background_lines(b).find("\"size\": 0.1,\n"), std::string::npos);
    b.size = {BackgroundSize::Kind::contain};
    EXPECT_NE(background_lines(b).find("\"size\": \"contain\",\n"), std::string::npos);
    b.size = {BackgroundSize::Kind::stretch};
    EXPECT_NE(background_lines(b).find("\"size\": \"stretch\",\n"), std::string::npos);
    // Small numbers are written out in plain decimals, never with an exponent.
    b.opacity = 1e-7f;
    EXPECT_NE(background_lines(b).find("\"opacity\": 0.0000001,\n"), std::string::npos);
    struct Case {
        float x, y;
        const char* words;
    };
    // The vertical word comes first, and an axis at 0.5 is left out: {0.5, 1} gives "bottom". Only
    // when both are 0.5 is the word "center".
    for (Case c : {Case{0, 0, "top left"}, Case{1, 1, "bottom right"}, Case{0.5f, 1, "bottom"},
                   Case{0.5f, 0.5f, "center"}, Case{0, 0.5f, "left"}, Case{1, 0, "top right"},
                   Case{0.5f, 0, "top"}}) {
        b.anchor_x = c.x;
        b.anchor_y = c.y;
        EXPECT_NE(background_lines(b).find(std::string("\"position\": \"") + c.words + "\",\n"),
                  std::string::npos)
            << c.words;
    }
    b.repeat_x = true;
    b.repeat_y = true;
    EXPECT_NE(background_lines(b).find("\"repeat\": \"both\",\n"), std::string::npos);
    // repeat_y is still true from the step before, which leaves repeating in y alone.
    b.repeat_x = false;
    EXPECT_NE(background_lines(b).find("\"repeat\": \"y\",\n"), std::string::npos);
}

// Looks with random colours and every kind of background, written and read back.
TEST(ThemeFiles, WrittenLooksReadBackTheSame) {
    // The fixed seed repeats the same engine output on each run. The floats may still differ
    // between standard libraries, which are free in how they compute the distribution.
    std::mt19937 rng(20240519);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
    // Quotes, backslashes and control characters exercise escaping. Each piece is whole, valid
    // UTF-8, so any joining of them is too; a broken byte would come back replaced and fail the
    // comparison.
    const char* pieces[] = {"a", "Z", " ",       "\"",   "\\", "/",    "\t", "\n", "\x01", "é",
                            "…", "🎨", "picture", ".png", "-",  "\x7f", "{",  "}",  ":",    ","};
    auto text = [&](int max) {
        std::string s;
        int n = 1 + pick(max);
        for (int i = 0; i < n; ++i)
            s += pieces[pick(std::size(pieces))];
        // The reader trims names and picture paths: keep a letter at both ends.
        return "x" + s + "y";
    };
    // The three values that have position words.
    const float anchors[] = {0, 0.5f, 1};
    int with_background = 0;
    for (int round = 0; round < 600; ++round) {
        Theme t;
        t.name = text(8);
        for (Bits& c : t.colors)
            c = static_cast<Bits>(rng());
        // A random alpha is 0xff about once in 256 times, so every fourth round forces it to
        // exercise the six-digit form well.
        if (round % 4 == 0)
            for (Bits& c : t.colors)
                c |= 0xffu;
        if (round % 7 != 0) {
            Background b;
            b.image = text(10);
            switch (pick(5)) {
            case 0:
                b.size = {BackgroundSize::Kind::cover};
                break;
            case 1:
                b.size = {BackgroundSize::Kind::contain};
                break;
            case 2:
                b.size = {BackgroundSize::Kind::stretch};
                break;
            case 3:
                b.size = BackgroundSize::scaled(1);
                break;
            default: {
                float f = 0;
                // unit() can return 0, which is no valid scale, hence the loop. One branch spreads
                // over the range up to 64, the other halves up to 39 times to reach very small
                // numbers.
                while (!(f > 0 && f <= 64))
                    f = pick(2) ? unit() * 64 : std::ldexp(unit(), -pick(40));
                b.size = BackgroundSize::scaled(f);
            }
            }
            b.anchor_x = anchors[pick(3)];
            b.anchor_y = anchors[pick(3)];
            // One round in five or so takes exactly 0 or 1, ends that unit() would hardly ever
            // hit.
            b.opacity = pick(5) == 0 ? static_cast<float>(pick(2)) : unit();
            b.repeat_x = pick(2);
            b.repeat_y = pick(2);
            b.fixed = pick(2);
            b.smooth = pick(2);
            t.background = b;
            ++with_background;
        }
        std::optional<std::string_view> base;
        // Rounds rotate between no base, a built-in name and a padded other name. As all colours
        // are written, the base must not change the result, nor may it cause a warning.
        if (round % 3 == 1)
            base = Theme::built_in()[static_cast<std::size_t>(pick(3))].name;
        if (round % 3 == 2)
            base = " phosphor ";
        std::string json = t.to_json(base);
        auto back = Theme::from_json(json);
        ASSERT_TRUE(back.ok()) << back.error() << "\n" << json;
        EXPECT_TRUE(back->warnings.empty()) << json;
        ASSERT_EQ(back->theme, t) << json;
        // Writing the theme again must give the same text, so repeated saving doesn't drift.
        EXPECT_EQ(back->theme.to_json(base), json);
    }
    // 86 of the 600 rounds are multiples of 7 and have no background, which leaves 514.
    EXPECT_GT(with_background, 400);
}

// U+3000 is the ideographic space, so trimming must cover more than ASCII blanks.
TEST(ThemeFiles, TheNameComesBackTrimmed) {
    Theme t = paper();
    t.name = "  Spaced\u3000";
    auto back = Theme::from_json(t.to_json());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->theme.name, "Spaced");
}

// resolve_in changes the image in place, so it is set anew before each call; otherwise the next
// call would start from an absolute path.
TEST(Background, ResolveInJoinsRelativePathsOnly) {
    Background b{.image = "stars.png"};
    b.resolve_in("/home/me/themes");
    EXPECT_EQ(b.image, "/home/me/themes/stars.png");
    b.image = "pictures/stars.png";
    b.resolve_in("/home/me/themes");
    EXPECT_EQ(b.image, "/home/me/themes/pictures/stars.png");
    b.image = "/srv/stars.png";
    b.resolve_in("/home/me/themes");
    EXPECT_EQ(b.image, "/srv/stars.png");
}

TEST(Background, ShownInsideTheClip) {
    Background b{.image = "a.png"};
    // Given as left, top, right, bottom: 200 wide and 100 high. Texture coordinates are the
    // distance from its left or top divided by these sizes.
    Rect picture{100, 50, 300, 150};
    // A clip wholly outside a picture that does not repeat shows nothing.
    EXPECT_EQ(b.shown(picture, {400, 0, 500, 100}), std::nullopt);
    EXPECT_EQ(b.shown(picture, {0, 200, 500, 300}), std::nullopt);
    // A clip touching the picture's edge only shows nothing either.
    EXPECT_EQ(b.shown(picture, {300, 0, 500, 100}), std::nullopt);
    // Partly inside: the intersection, with texture coordinates into the picture.
    auto s = b.shown(picture, {150, 0, 400, 100});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect, (Rect{150, 50, 300, 100}));
    // Left is (150 - 100) / 200 = 0.25 and bottom is (100 - 50) / 100 = 0.5.
    EXPECT_EQ(s->uv, (Rect{0.25f, 0, 1, 0.5f}));
    // Horizontal repeat with a clip twice as wide as the picture: the clip's
    // whole width, texture coordinates spanning two units.
    b.repeat_x = true;
    s = b.shown(picture, {100, 0, 500, 200});
    ASSERT_TRUE(s);
    // Without vertical repeat, top and bottom stay at the picture's 50 and 150 although the clip
    // reaches further.
    EXPECT_EQ(s->rect, (Rect{100, 50, 500, 150}));
    EXPECT_EQ(s->uv, (Rect{0, 0, 2, 1}));
    s = b.shown(picture, {0, 0, 400, 100});
    ASSERT_TRUE(s);
    // Tiles to the left have negative coordinates: (0 - 100) / 200 = -0.5.
    EXPECT_EQ(s->uv, (Rect{-0.5f, 0, 1.5f, 0.5f}));
    // Repeating both ways, a clip beside the picture still shows tiles.
    b.repeat_y = true;
    s = b.shown(picture, {400, 200, 500, 250});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect, (Rect{400, 200, 500, 250}));
    // Left is (400 - 100) / 200 and top is (200 - 50) / 100, both 1.5.
    EXPECT_EQ(s->uv, (Rect{1.5f, 1.5f, 2, 2}));
    // A picture without width or height shows nothing.
    EXPECT_EQ(b.shown({100, 50, 100, 150}, {0, 0, 500, 500}), std::nullopt);
    // A bottom above the top counts as no height. Repeat is still on both ways here, and it must
    // not bring the picture back.
    EXPECT_EQ(b.shown({100, 50, 300, 40}, {0, 0, 500, 500}), std::nullopt);
}

// The clip's NaN left and bottom yield to the picture's 100 and 150. Comparisons with NaN are
// false, so the order of operands in the intersection can decide this. A NaN in the picture itself
// leaves no usable width, and nothing is shown.
TEST(Background, ANaNBoundGivesWayToTheOtherRectangle) {
    Background b{.image = "a.png"};
    const float nan = std::nanf("");
    auto s = b.shown({100, 50, 300, 150}, {nan, 0, 200, nan});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect, (Rect{100, 50, 200, 150}));
    EXPECT_EQ(b.shown({nan, 50, 300, 150}, {0, 0, 500, 500}), std::nullopt);
}

} // namespace
} // namespace kelvane_ui::theme
