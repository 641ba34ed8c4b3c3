// The wavetable and sample panels: their texts and lists as plain functions,
// the choosers and pictures driven headless with clicks, and the wavetable
// face probed on the off-screen snapshot.

#include "canvas/special.hpp"
#include "canvas/tables.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "modules/kel/support/wav_file.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace kelplugin::editor::canvas;
namespace patch = kelplugin::editor::patch;
namespace snapshot = kelvane_ui::snapshot;
namespace theme = kelvane_ui::theme;
namespace wavetables = rovivev::modules::kel::wavetables;
using kelvane_ui::testing::FrameDriver;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// The looked-up pointer is dereferenced unchecked, so the kind must be a name the catalogue knows,
// such as "kel/Sampler".
const rovivev::spec::Spec& spec_of(std::string_view kind) {
    return *rovivev::composite::catalogue().spec(kind);
}

// A patch with one module of the kind, id 1.
Patch one(std::string_view kind) {
    // The patch holds nothing else, so tests reach the module as modules[0] when they need the
    // object and as id 1 when they set a knob or a file.
    Patch p;
    p.add_module(spec_of(kind), rovivev::patch::Area::voice, 0, 0, "M");
    return p;
}

// Points a folder setting somewhere for a test and back to none after it.
template <auto Set> struct ScopedFolder {
    // Set is the setter function itself, so each setting gets a guard type of its own. Declare the
    // guard after the temporary directory it points to: destruction runs in reverse, so the
    // setting is cleared before the directory goes.
    explicit ScopedFolder(const std::filesystem::path& p) { Set(p); }
    // This clears the setting rather than restoring an earlier value, so two guards of the same
    // type must not be nested: the inner one would leave the outer one's scope without a folder.
    ~ScopedFolder() { Set(std::nullopt); }
};
using TablesFolder = ScopedFolder<wavetables::set_folder>;
using SamplesFolder = ScopedFolder<samples::set_folder>;

// Builds a bank with one playable sample, the given number of failures and a count of skipped
// files. The failures are numbered from 1, so failing = 2 gives bad1.wav and bad2.wav.
samples::Bank bank_with(std::size_t failing, std::uint64_t skipped = 0) {
    samples::Bank b;
    // The one sample matters: a bank without any would count as not loaded in sample_state. It is
    // also the 1 in the expected "Its first 1 files play".
    b.samples.emplace_back("One", std::vector<float>(64, 0.0f), 1, 48000.0f);
    for (std::size_t i = 0; i < failing; ++i)
        b.failures.emplace_back("bad" + std::to_string(i + 1) + ".wav", "not a WAV file");
    b.skipped = skipped;
    return b;
}

// Splits on newlines and drops them. A newline at the very end adds no entry, but a blank line in
// the middle comes out as an empty string, so a stray gap in a tip fails the comparison.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The two literals join into one string without a newline, so lines() returns this sentence as a
// single entry.
const std::string first_sentence = "Choose its samples: a folder of yours (a bank: a sample for "
                                   "each file in it), or one file";

} // namespace

// A closing ".wav" goes whatever its case, but only once, so "a.wav.wav" keeps "a.wav". A longer
// ending or a bare "wav" without the dot stays, and each slash gets a space on both sides.
TEST(TableTexts, FileTitle) {
    struct Case {
        const char* name;
        const char* title;
    };
    for (const Case& c : {Case{"Drums/Kick.WAV", "Drums / Kick"},
                          Case{"My tables/Saw stack.wav", "My tables / Saw stack"},
                          Case{"Pad.Wav", "Pad"}, Case{"Pad", "Pad"}, Case{"a.wav.wav", "a.wav"},
                          Case{"a.wavs", "a.wavs"}, Case{"wav", "wav"}, Case{"a/b/c", "a / b / c"}})
        EXPECT_EQ(file_title(c.name), c.title) << c.name;
}

// Covers the two sources of an index: the light, which counts in steps of 1/128, and the knob,
// which is rounded and then wrapped into the bank. Knob 13 in 12 samples gives 13 - 12 = 1, and
// knob -1 gives 11.
TEST(TableTexts, SampleIndex) {
    struct Case {
        const char* what;
        // An empty light leaves the choice to the knob. A light of 0.0 is still a light, so it
        // picks sample 0 even with the knob at 7.
        std::optional<float> light;
        float knob;
        std::size_t count, index;
    };
    // Converting a NaN to an integer is undefined in C++, so this input needs an answer of its
    // own. The light still counts as present: the result is 0, not the knob's 3.
    const float nan = std::nanf("");
    // The huge knob expects a limit of 1000000000 before the wrap: 1000000000 % 7 is 6. Without a
    // limit, 1e30 would not fit an integer type.
    for (const Case& c : {
             Case{"light 4/128 in 12 picks the fifth", 4.0f / 128.0f, 0.0f, 12, 4},
             Case{"the light wins over the knob", 0.0f, 7.0f, 12, 0},
             Case{"knob -1 is the last", std::nullopt, -1.0f, 12, 11},
             Case{"knob beyond the bank wraps", std::nullopt, 13.0f, 12, 1},
             Case{"halves round away from zero", std::nullopt, 2.5f, 12, 3},
             Case{"-0.5 rounds to -1", std::nullopt, -0.5f, 12, 11},
             Case{"a light that is not a number", nan, 3.0f, 12, 0},
             Case{"a huge knob", std::nullopt, 1e30f, 7, static_cast<std::size_t>(1000000000 % 7)},
             Case{"one sample", std::nullopt, 5.0f, 1, 0},
         })
        EXPECT_EQ(sample_index(c.light, c.knob, c.count), c.index) << c.what;
}

TEST(TableTexts, BankCaption) {
    // The index passed in counts from 0 and the caption from 1, so index 4 of 12 reads 5/12.
    EXPECT_EQ(bank_caption("Drums/Kit", 4, 12, "Snare"), "Drums / Kit \u00b7 5/12 Snare");
    // With a single file picked directly, the title already names the sample, so the position and
    // the sample's name are left out.
    EXPECT_EQ(bank_caption("Kick.WAV", 0, 1, "Kick"), "Kick");
    // A folder of one file still says which.
    EXPECT_EQ(bank_caption("Solo", 0, 1, "Take"), "Solo \u00b7 1/1 Take");
}

TEST(TableTexts, MissingCaptionTakesTheLongestThatFits) {
    // Stands in for measuring text on screen: a caption fits when it has at most n bytes. The
    // forms here are 48, 31 and 40 bytes long.
    auto under = [](std::size_t n) { return [n](std::string_view t) { return t.size() <= n; }; };
    EXPECT_EQ(missing_caption("Kit/A.wav", under(100)),
              "Kit / A: not among your samples. Click to choose");
    // At 40 bytes the general sentence would fit too, but the form that names the file is tried
    // before it. At 10 nothing fits, and the general sentence is returned all the same.
    EXPECT_EQ(missing_caption("Kit/A.wav", under(40)), "Kit / A: not among your samples");
    EXPECT_EQ(missing_caption("Kit/A.wav", under(10)), "Its samples aren't here. Click to choose");
}

TEST(TableTexts, SampleTip) {
    // Moves a bank into the shared, read-only pointer that a SampleState holds.
    auto held = [](samples::Bank b) { return std::make_shared<const samples::Bank>(std::move(b)); };
    struct Case {
        const char* what;
        // Without a file the state must not matter. The first case therefore fills the state with
        // a missing mark, a failure text and five failing files, and still expects the first
        // sentence alone.
        std::optional<std::string> file;
        // The fields are, in order, whether the file is missing, the text of a failure and the
        // loaded bank.
        SampleState state;
        std::vector<std::string> after_first; // the lines after the first sentence
    };
    // Failures are listed up to three and the rest counted: 5 give three lines and "2 more", while
    // exactly 3 give no closing line.
    const std::vector<Case> cases = {
        {"no file: the first sentence only",
         std::nullopt,
         {true, "ignored", held(bank_with(5))},
         {}},
        {"a missing file",
         "Kit",
         {true, std::nullopt, nullptr},
         {"This patch was made with samples named \u201cKit\u201d, which aren't in your samples "
          "folder. Choose samples of your own, or put some there under that name."}},
        {"a failed file shows the failure",
         "Kit",
         {false, "\"Kit\" has no WAV files", nullptr},
         {"\"Kit\" has no WAV files"}},
        {"5 failing files: 3 lines and the rest counted",
         "Kit",
         {false, std::nullopt, held(bank_with(5))},
         {"bad1.wav doesn't play: not a WAV file", "bad2.wav doesn't play: not a WAV file",
          "bad3.wav doesn't play: not a WAV file", "\u2026 and 2 more that don't play"}},
        {"exactly 3 failing files: no last line",
         "Kit",
         {false, std::nullopt, held(bank_with(3))},
         {"bad1.wav doesn't play: not a WAV file", "bad2.wav doesn't play: not a WAV file",
          "bad3.wav doesn't play: not a WAV file"}},
        {"files left out beyond those that play",
         "Kit",
         {false, std::nullopt, held(bank_with(0, 4))},
         {"Its first 1 files play; 4 more don't."}},
        {"a bank that plays every file", "Kit", {false, std::nullopt, held(bank_with(0))}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list is compared, so a line too many fails as surely as a missing one.
        std::vector<std::string> want = {first_sentence};
        want.insert(want.end(), c.after_first.begin(), c.after_first.end());
        EXPECT_EQ(lines(sample_tip(c.file, c.state)), want);
    }
}

TEST(TableTexts, ABankWithoutSamplesCountsAsNotLoaded) {
    // An empty bank comes back as a null pointer, so users of the state need only test the pointer
    // to know that there is something to play.
    auto empty = std::make_shared<const samples::Bank>();
    EXPECT_FALSE(sample_state(false, std::nullopt, empty).bank);
    auto full = std::make_shared<const samples::Bank>(bank_with(0));
    // Comparing shared pointers compares addresses, so this also shows that the same bank is
    // handed on and not a copy.
    EXPECT_EQ(sample_state(false, std::nullopt, full).bank, full);
}

TEST(TableTexts, ChooserEntries) {
    // Packs the flags into one string, a plus for a choice that can be picked and a minus for one
    // that can't, so a whole list reads at a glance.
    auto enabled = [](const std::vector<Choice>& cs) {
        std::string out;
        for (const Choice& c : cs)
            out += c.enabled ? '+' : '-';
        return out;
    };
    // The built-in tables are 0 to 8, and the one now playing is disabled. Table 9 stands for the
    // user's own file, so then all nine can be picked.
    EXPECT_EQ(enabled(built_in_choices(0)), "-++++++++");
    EXPECT_EQ(enabled(built_in_choices(3)), "+++-+++++");
    EXPECT_EQ(enabled(built_in_choices(9)), "+++++++++");
    // FM at index 5 is what the picture test below relies on when it looks for a knob turn to 5.0.
    EXPECT_EQ(built_in_choices(9)[5].label, "FM");

    const std::vector<std::string> tables = {"Pad.wav", "More/Saw.wav"};
    EXPECT_EQ(user_table_choices(tables, 9, "Pad.wav"),
              (std::vector<Choice>{{"Pad", false}, {"More / Saw", true}}));
    // At table 3 a built-in plays, so the stored file is not the current choice and stays enabled.
    EXPECT_EQ(enabled(user_table_choices(tables, 3, "Pad.wav")), "++");
    EXPECT_EQ(enabled(user_table_choices(tables, 9, std::nullopt)), "++");
    EXPECT_EQ(enabled(user_table_choices(tables, 9, "pad.wav")), "++"); // byte for byte

    // Two kinds of entry: the bank of 12 shows its count after the title, while the single file
    // shows neither a count nor its extension.
    const std::vector<samples::Entry> entries = {{"Drums/Kit", 12, true}, {"Kick.WAV", 1, false}};
    EXPECT_EQ(sample_choices(entries, "Drums/Kit"),
              (std::vector<Choice>{{"Drums / Kit  (12)", false}, {"Kick", true}}));
    EXPECT_EQ(enabled(sample_choices(entries, "Elsewhere")), "++");
    EXPECT_EQ(enabled(sample_choices(entries, std::nullopt)), "++");
}

// An unset knob reads as table 0. A stored value is rounded, so 3.5 gives 4, and one below the
// range is held at 0.
TEST(TableTexts, CurrentTable) {
    struct Case {
        std::optional<float> stored;
        int table;
    };
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{3.0f, 3}, Case{3.5f, 4}, Case{-2.0f, 0}, Case{9.0f, 9}}) {
        Patch p = one("kel/Wavetable");
        if (c.stored)
            p.set_param(0, 1, table_knob, *c.stored);
        // The -99 is only printed on a failure, to mark the case with no stored value.
        EXPECT_EQ(current_table(p, 0, 1), c.table) << c.stored.value_or(-99);
    }
}

namespace {

// A chooser in a pop-up under a small button at the top left, opened and
// probed row by row with clicks.
struct Popup : ::testing::Test {
    FrameDriver d{{600, 800}};
    // The chooser appends its results here and to actions. Only taken() empties them, so each
    // probe has to end with that call.
    std::vector<patch::KnobTurn> turns;
    std::vector<patch::Action> actions;
    // Set this before calling frame() or rows(). It runs in later frames, so whatever it captures
    // by reference must still be alive then.
    std::function<void(gui::Ui&)> chooser;

    // The interface is rebuilt in each step, so the opener and its pop-up are declared again every
    // time, whatever the events are.
    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            const gui::Response r =
                ui.interact({{10, 10}, {110, 30}}, gui::Id("opener"), gui::Sense::click_only());
            r.popup_below(gui::Id("chooser"), r.clicked, 200, chooser);
        });
    }
    // Turns what the last click produced into text and clears it. Several results run together in
    // one string, so a click that does two things matches no expected row. Keeping three
    // characters turns "5.000000" into "5.0", which suits values from 0 to below 10.
    std::string taken() {
        std::string out;
        for (const patch::KnobTurn& t : turns)
            out += "turn " + std::to_string(t.knob) + " " + std::to_string(t.module) + " " +
                   std::to_string(t.value).substr(0, 3);
        for (const patch::Action& a : actions) {
            if (const auto* f = std::get_if<patch::Action::TableFile>(&a.kind))
                out += "table " + f->file.value_or("-") + " v" + std::to_string(f->variation);
            else if (const auto* s = std::get_if<patch::Action::SetFile>(&a.kind))
                out += "file " + s->file.value_or("-");
            else
                out += "other";
        }
        turns.clear();
        actions.clear();
        return out;
    }
    // What a click at each height under the opener picks, in order, once.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // The scan starts just under the opener, which ends at 30, and moves in steps of 4. A row
        // lower than that could be missed.
        for (float y = 33; y < 500; y += 4) {
            frame(FrameDriver::click({60, 20}));
            frame({}); // a new pop-up is measured in its first frame
            frame(FrameDriver::click({60, y}));
            const std::string got = taken();
            // The pop-up closes with a pick.
            frame(FrameDriver::click({60, y}));
            EXPECT_EQ(taken(), "");
            // A row taller than the step is hit several times, so equal neighbours are merged. Two
            // adjacent rows with the same result would therefore show up as one.
            if (!got.empty() && (out.empty() || out.back() != got))
                out.push_back(got);
        }
        return out;
    }
};

} // namespace

TEST_F(Popup, TableChooserOffersWhatIsNotPlaying) {
    kel_test::TempDir dir;
    TablesFolder folder(dir.path());
    const std::vector<std::string> tables = {"Other.wav", "Pad.wav"};
    struct Case {
        const char* what;
        std::optional<float> table;
        std::vector<std::string> rows;
    };
    // The text taken() makes for a turn of knob 4 on module 1. It holds for single digits only.
    auto turn = [](int n) { return "turn 4 1 " + std::to_string(n) + ".0"; };
    const std::string other = "table Other.wav v0", pad = "table Pad.wav v0";
    // A built-in table is chosen by turning the knob, a file by an action carrying its name. The
    // rows expected are the built-ins in order, then the files, without the one that is playing.
    const std::vector<Case> cases = {
        {"no stored table: Basic is playing",
         std::nullopt,
         {turn(1), turn(2), turn(3), turn(4), turn(5), turn(6), turn(7), turn(8), other, pad}},
        {"table 9 playing Pad.wav",
         9.0f,
         {turn(0), turn(1), turn(2), turn(3), turn(4), turn(5), turn(6), turn(7), turn(8), other}},
        {"table 3 with Pad.wav as its file",
         3.0f,
         {turn(0), turn(1), turn(2), turn(4), turn(5), turn(6), turn(7), turn(8), other, pad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patch p = one("kel/Wavetable");
        // The file is stored in every case, so the cases differ only in the knob. Pad.wav drops
        // out of the rows at table 9 alone.
        p.set_file(1, "Pad.wav");
        if (c.table)
            p.set_param(0, 1, table_knob, *c.table);
        // This holds references to the patch of this round, so it has to be assigned anew in each
        // round before rows() runs.
        chooser = [&](gui::Ui& ui) {
            table_chooser(ui, p.modules[0], p, 0, tables, turns, actions);
        };
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(Popup, SampleChooserListsTheFolder) {
    const std::vector<samples::Entry> entries = {{"Drums/Kit", 12, true}, {"Kick.WAV", 1, false}};
    std::vector<std::filesystem::path> shown;
    Patch p = one("kel/Sampler");
    p.set_file(1, "Drums/Kit");
    auto use = [&](std::span<const samples::Entry> list) {
        // The span is copied because the parameter ends with use(). The entries it points to are
        // not copied and must outlive the probing.
        chooser = [&, list](gui::Ui& ui) {
            sample_chooser(ui, p.modules[0], list, actions,
                           [&](const std::filesystem::path& f) { shown.push_back(f); });
        };
    };
    {
        SCOPED_TRACE("without a samples folder: the entries and no folder button");
        use(entries);
        // Drums/Kit is the module's current file, so its row is disabled and clicks on it produce
        // nothing.
        EXPECT_EQ(rows(), std::vector<std::string>{"file Kick.WAV"});
        EXPECT_TRUE(shown.empty());
    }
    {
        SCOPED_TRACE("with a samples folder: the folder button opens it");
        kel_test::TempDir dir;
        SamplesFolder folder(dir.path());
        use({});
        // The folder button reports through the callback and not through the actions, so rows()
        // stays empty while shown fills up.
        EXPECT_EQ(rows(), std::vector<std::string>{});
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), dir.path());
    }
}

namespace {

// One wavetable or sample panel with its picture as the controls pass hands
// it on.
struct Pictures : ::testing::Test {
    FrameDriver d{{600, 600}};
    patch::PatchView v;
    std::vector<patch::Action> actions;
    std::vector<patch::KnobTurn> turns;
    // Reset before each pass and set by it, so it tells about the latest frame only.
    bool hover = false;
    const gui::Rect panel{{20, 20}, {275, 120}};
    // Must stay above the folder guard: members are built in this order and destroyed in reverse,
    // so the directory exists for as long as the setting names it.
    kel_test::TempDir dir;
    TablesFolder tables{dir.path()};

    // Starts with a selected cable and with modules 7 and 8 selected, neither of them the module
    // shown, so that a click's change to the selection can be seen.
    void use(std::string_view kind) {
        v.patch = one(kind);
        v.selected_cable = 3;
        v.selection = {7, 8};
    }
    void frame(std::vector<gui::Event> events) {
        d.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle).child(panel);
            // The patch is dereferenced unchecked, so use() has to run before the first frame.
            const Patch& p = *v.patch;
            PlacedPanel placed;
            placed.module = &p.modules[0];
            placed.rect = panel;
            Frame f{v,
                    p,
                    Area::voice,
                    {{0, 0}, {600, 600}},
                    {10, 10},
                    1.0f,
                    ui.input(),
                    actions,
                    turns,
                    {},
                    {},
                    {},
                    std::nullopt,
                    {}};
            hover = false;
            PanelControls c{f, ui, placed, *p.spec_of(p.modules[0]), hover};
            table_pictures(c);
        });
    }
    // Moves the pointer there first, then clicks, then runs an empty frame so that a pop-up just
    // opened has been measured before the next event.
    void click(gui::Vec2 at) {
        frame({FrameDriver::move(at)});
        frame(FrameDriver::click(at));
        frame({});
    }
};

} // namespace

TEST_F(Pictures, ClickSelectsReadsTheTablesAndToggles) {
    kel_test::write_file(dir.path() / "Pad.wav", kel_test::wav_file(std::vector<double>(600, 0.5)));
    use("kel/Wavetable");
    const gui::Vec2 picture{60, 60};
    frame({FrameDriver::move(picture)});
    frame({});
    EXPECT_TRUE(hover);
    EXPECT_EQ(d.cursor(), gui::CursorIcon::pointing_hand);
    frame({FrameDriver::move({60, 30})}); // the title strip is no part of it
    frame({});
    EXPECT_FALSE(hover);

    click(picture);
    EXPECT_EQ(v.focused, std::optional<std::uint32_t>(1));
    EXPECT_EQ(v.selection, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(v.selected_cable);
    // The list starts empty and is filled by the click that opens the chooser.
    EXPECT_EQ(v.canvas_state.user_tables, std::vector<std::string>{"Pad.wav"});

    // The pop-up lies under the picture. Each height below it is tried with
    // the pop-up freshly opened, until a click there picks a table.
    std::optional<float> fm;
    for (float y = 76; y < 300 && !fm; y += 2) {
        // A click on the picture toggles the pop-up, so one left open by a probe that picked
        // nothing must be closed first, or the next click would close it instead of opening it.
        frame({FrameDriver::key(gui::Key::Escape)});
        click(picture);
        frame(FrameDriver::click({60, y}));
        if (turns.empty() && actions.empty())
            continue;
        // Only a lone turn of knob 4 on module 1 to 5.0 counts. Other picks are cleared and the
        // scan goes on.
        if (turns == std::vector<patch::KnobTurn>{{4, 1, 5.0f}} && actions.empty())
            fm = y;
        turns.clear();
        actions.clear();
    }
    ASSERT_TRUE(fm) << "no row picks FM alone";

    // A second click on the picture closes the pop-up it opened.
    frame({FrameDriver::key(gui::Key::Escape)});
    click(picture);
    click(picture);
    // The height known to pick FM now picks nothing, which shows that the pop-up is gone.
    frame(FrameDriver::click({60, *fm}));
    EXPECT_TRUE(turns.empty());
    // Opened again, the list of tables is read afresh.
    kel_test::write_file(dir.path() / "Saw.wav", kel_test::wav_file(std::vector<double>(600, 0.5)));
    click(picture);
    EXPECT_EQ(v.canvas_state.user_tables, (std::vector<std::string>{"Pad.wav", "Saw.wav"}));
}

TEST_F(Pictures, SampleClickReadsTheSamplesFolder) {
    kel_test::TempDir samples_dir;
    SamplesFolder folder(samples_dir.path());
    kel_test::write_file(samples_dir.path() / "Kick.wav",
                         kel_test::wav_file(std::vector<double>(600, 0.5)));
    use("kel/Sampler");
    click({60, 60});
    ASSERT_EQ(v.canvas_state.samples.size(), 1u);
    EXPECT_EQ(v.canvas_state.samples[0].name, "Kick.wav");
    // The kind of module decides which list a click fills: a sampler leaves the list of tables
    // alone.
    EXPECT_TRUE(v.canvas_state.user_tables.empty());
}

namespace {

// A face drawn alone on the off-screen snapshot, with its picture's pixels.
struct FaceShot {
    static constexpr float scale = 2.0f;
    snapshot::Picture pic;
    gui::Rect band;

    // Draws the one panel at zoom z and keeps the pixels. The panel fills the snapshot from its
    // corner, so band and at() share the same coordinates.
    FaceShot(const Patch& p, float z) {
        PlacedPanel placed;
        placed.module = &p.modules[0];
        placed.rect = {{0, 0}, {255 * z, 60 * z}};
        const std::vector<PlacedPanel> panels = {placed};
        snapshot::Snapshot snap(placed.rect.width(), placed.rect.height(), scale);
        pic = snap.run({}, [&](gui::Ui& ui) {
            AreaView view{p, panels, {}, z, placed.rect};
            table_face({ui, ui.painter(), view, panels[0], *p.spec_of(p.modules[0])});
        });
        band = picture_rect(placed.rect, z);
    }
    kelvane_ui::Color32 at(gui::Vec2 point) const {
        // Pixels lie row by row, three bytes each. At scale 2 the point (10, 5) is pixel (20, 10),
        // so in a picture 1020 wide the index is (10 * 1020 + 20) * 3 = 30660. Nothing checks the
        // range, so the point must lie inside the picture.
        const auto i = (static_cast<std::size_t>(point.y * scale) * pic.width +
                        static_cast<std::size_t>(point.x * scale)) *
                       3;
        return {pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2], 255};
    }
};

// Allows 6 steps per channel for smoothing and rounding. Alpha is not compared, since at() fills
// in 255.
bool near(kelvane_ui::Color32 a, kelvane_ui::Color32 b) {
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
}

} // namespace

TEST(TableFace, ResonantWave) {
    Patch p = one("kel/Wavetable");
    p.set_param(0, 1, table_knob, 3.0f);
    p.set_param(0, 1, 5, 0.5f); // Pos
    const float z = 2.0f;
    const FaceShot shot(p, z);
    const kelvane_ui::Color32 accent = theme::color(theme::Role::accent);
    const kelvane_ui::Color32 well = theme::color(theme::Role::knob_well);

    std::array<float, 96> resonant{}, basic{};
    // Both reference waves use position 0.5, the same as the knob set above, or the drawn curve
    // would not match them.
    wavetables::picture(3, false, resonant, 0.5f);
    wavetables::picture(0, false, basic, 0.5f);
    const float middle = (shot.band.min.y + shot.band.max.y) / 2.0f;
    const float w = shot.band.width() / 96.0f;
    // Where the two waves lie far apart (and away from the caption), the
    // Resonant wave is drawn and the Basic one is not.
    int checked = 0;
    for (std::size_t i = 40; i < 96; ++i) {
        // A value of 1 reaches 14 points from the middle at zoom 1, and y grows downwards. At zoom
        // 2 a value of 0.5 therefore lies 14 points above the middle.
        const float y = middle - resonant[i] * 14.0f * z;
        const float other = middle - basic[i] * 14.0f * z;
        // Skips columns where the waves are less than 12 points apart at this zoom, since one line
        // could colour both probes, and steep places, where a single pixel may miss the line.
        if (std::abs(y - other) < 6.0f * z || std::abs(resonant[i] - resonant[i - 1]) > 0.05f)
            continue;
        const gui::Vec2 on{shot.band.min.x + static_cast<float>(i) * w, y};
        EXPECT_TRUE(near(shot.at(on), accent)) << i;
        EXPECT_TRUE(near(shot.at({on.x, other}), well)) << i;
        ++checked;
    }
    // If every column were skipped, the loop would pass without testing anything.
    EXPECT_GT(checked, 0);
}

TEST(TableFace, OverviewInsideAndOutsideTheRegion) {
    kel_test::TempDir dir;
    SamplesFolder folder(dir.path());
    std::vector<double> square(4800);
    // The sign flips every 24 samples, so 4800 samples hold 100 full periods. Any wide enough
    // slice has both 0.9 and -0.9 in it, which gives the overview bars of even height.
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 24) % 2 == 0 ? 0.9 : -0.9;
    kel_test::write_file(dir.path() / "Square.wav", kel_test::wav_file(square));
    // The cache keeps the bank for the face while something holds it.
    auto held = samples::bank("Square.wav");
    ASSERT_TRUE(held);

    Patch p = one("kel/Sampler");
    p.set_file(1, "Square.wav");
    // Start 0.25 and length 0.5 make a region from 0.25 to 0.75 of the file, so the probes at 0.3,
    // 0.5 and 0.7 fall inside it and those at 0.1 and 0.9 outside.
    p.set_param(0, 1, 4, 0.25f); // Start
    p.set_param(0, 1, 5, 0.5f);  // Length
    const float z = 2.0f;
    const FaceShot shot(p, z);
    const kelvane_ui::Color32 accent = theme::color(theme::Role::accent);
    const kelvane_ui::Color32 well = theme::color(theme::Role::knob_well);
    // Probes below the middle line, where the negative half of the square wave is drawn.
    const float below = (shot.band.min.y + shot.band.max.y) / 2.0f + 7.0f * z;
    // Maps a fraction of the file to its place across the picture.
    auto x = [&](float u) { return shot.band.min.x + u * shot.band.width(); };
    // The bars lie edge to edge, so their smoothed edges leave a little of
    // the well showing between them.
    auto within = [](kelvane_ui::Color32 a, kelvane_ui::Color32 b, int d) {
        return std::abs(a.r - b.r) <= d && std::abs(a.g - b.g) <= d && std::abs(a.b - b.b) <= d;
    };
    for (float u : {0.3f, 0.5f, 0.7f})
        EXPECT_TRUE(within(shot.at({x(u), below}), accent, 64)) << u;
    for (float u : {0.1f, 0.9f}) {
        const kelvane_ui::Color32 faint = shot.at({x(u), below});
        // Outside the region the wave must still be drawn, only fainter: the colour may be neither
        // close to the accent nor that of the bare well.
        EXPECT_FALSE(within(faint, accent, 64)) << u;
        EXPECT_FALSE(within(faint, well, 6)) << u;
    }
}
