// The audio device panel in the editor's settings card: one scan per opening,
// the steppers writing the choices, Restart, and the no-sound marks.
#include "frame/editor_fixture.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/standalone/report.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace {

using kel_test::EditorTest;
using kelplugin::settings::MidiInput;
using kelplugin::settings::StandaloneSettings;
using kelplugin::standalone::DeviceList;
using kelvane_ui::gui::Vec2;
using kelvane_ui::testing::FrameDriver;
namespace audio = kelplugin::editor::audio;
namespace standalone = kelplugin::standalone;

// Lists what the test gives it; a scan waits at the gate until it opens.
struct Layers final : standalone::AudioLayer, standalone::MidiLayer {
    // The default device comes first, then the names. Tests replace these lists to change what the
    // next scan finds.
    DeviceList outs{"A", {"A", "B"}};
    DeviceList ins{"Mic", {"Mic", "Line"}};
    std::vector<std::string> midi{"P", "Q"};
    // Atomic because the scan counts up on its own thread while the test reads it.
    std::atomic<int> scans{0};
    std::mutex lock;
    std::condition_variable opened;
    bool gate_open = true;

    DeviceList outputs() override {
        // Counted before the wait, so scans_reach can see a scan that is still held at the gate.
        ++scans;
        std::unique_lock guard(lock);
        // The condition is checked before sleeping and after each wake-up, so an open gate lets
        // the scan straight through and a spurious wake-up doesn't.
        opened.wait(guard, [&] { return gate_open; });
        return outs;
    }
    DeviceList inputs() override { return ins; }
    std::variant<standalone::AudioStarted, std::string>
    start(const standalone::AudioOptions&) override {
        // The string alternative reports a failure, so no device is ever opened through this
        // layer.
        return std::string("not here");
    }
    void stop() override {}
    std::vector<std::string> ports() override { return midi; }
    std::unique_ptr<standalone::MidiThread> start(const std::vector<std::string>&) override {
        return nullptr;
    }
    // The flag changes under the lock, so a scan can't miss the change between checking it and
    // going to sleep. Notifying after the lock is released lets the woken scan take it at once.
    void set_gate(bool open) {
        {
            std::lock_guard guard(lock);
            gate_open = open;
        }
        opened.notify_all();
    }
};

// The card at the editor's 1200 × 600: 1040 × 480, centred.
constexpr float inner_left = (1200 - 1040) / 2 + 24;
// With the lines around it this gives an inner area from (104, 106) to (1096, 520). The left
// column ends at 580, half the width after a gap of 40, and the rows start at y 128. A change to
// the card's layout has to be repeated here, or the clicks miss.
constexpr float inner_top = (600 - 480) / 2 + 46;
constexpr float inner_right = 1200 - inner_left;
constexpr float inner_bottom = (600 + 480) / 2 - 20;
constexpr float column_right = inner_left + (inner_right - inner_left - 40) / 2;
constexpr float rows_top = inner_top + 22;

// The numbers do double duty: they index the array from rows() and multiply the row height of 62
// in back and next.
enum Row { output = 0, input = 1, midi = 2 };
// Centre of the left stepper button, for example (222, 142) in the output row. next gives the
// right one, (566, 142).
Vec2 back(Row r) {
    return {inner_left + 104 + 14, rows_top + 62 * r + 14};
}
Vec2 next(Row r) {
    return {column_right - 14, rows_top + 62 * r + 14};
}
constexpr Vec2 restart_button{inner_right - 72 - 8 - 44, inner_bottom - 14};
constexpr Vec2 close_button{inner_right - 36, inner_bottom - 14};
constexpr Vec2 gear{1200 - 12 - 15, 12 + 21};

class AudioPanelTest : public EditorTest {
protected:
    // Shared with the panel's seams, so the test can alter the lists and the gate while the panel
    // uses them.
    std::shared_ptr<Layers> layers = std::make_shared<Layers>();
    int restarts = 0;

    void SetUp() override {
        // These are globals of the program, so TearDown has to put them back for the tests that
        // follow.
        kelplugin::STANDALONE = true;
        set_report(std::nullopt);
    }
    void TearDown() override {
        // Comes first so that a scan still held at the gate can finish; otherwise its thread would
        // go on waiting.
        layers->set_gate(true);
        kelplugin::STANDALONE = false;
        set_report(std::nullopt);
        standalone::STALLED = false;
    }
    static void set_report(std::optional<standalone::Started> report) {
        std::lock_guard guard(standalone::STARTED.lock);
        standalone::STARTED.value = std::move(report);
    }

    // The order counts: the settings are written before the editor is made, and the fake layers
    // are in place before the first frame, so no scan can reach real devices.
    void open_editor(const std::string& settings = {}) {
        write_settings(settings);
        make();
        window->settings_panel.audio.seams = {layers, layers, [this] { ++restarts; }};
        step();
    }
    audio::AudioPanel& panel() { return window->settings_panel.audio; }
    void click(Vec2 at) {
        // The pointer arrives in a frame of its own, so the button is already hovered when the
        // click comes.
        step({FrameDriver::move(at)});
        step(FrameDriver::click(at));
    }
    // Frames until the scan's result has been taken.
    bool scanned() {
        // One frame runs first, so that a scan started or finished just now is noticed before the
        // wait begins. The result must then also have been stored, not merely be no longer
        // pending.
        step();
        return frames_until([&] { return !panel().scan.pending(); }) && panel().devices.has_value();
    }
    std::string settings_text() {
        std::ifstream in(data.path() / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool scans_reach(int n) {
        return kel_testing::wait_until([&] { return layers->scans >= n; });
    }
    // Built afresh from the current settings and report on each call, so a test sees changes
    // without reopening the card.
    std::array<audio::RowView, 3> rows() {
        return panel().rows(window->settings.standalone, standalone::started());
    }
};

// Holds scans at the gate to control when they end relative to the card. The first part reopens
// the card during a scan, the second lets a scan end behind a closed card, and the third checks
// that a later opening scans anew.
TEST_F(AudioPanelTest, EachOpeningScansOnceAndAResultWaitsForTheNextOpening) {
    open_editor();
    layers->set_gate(false);
    click(gear);
    ASSERT_TRUE(window->settings_panel.open);
    EXPECT_EQ(rows()[output].shown, "Looking for devices\u2026");
    EXPECT_EQ(rows()[input].shown, "Looking for devices\u2026");
    EXPECT_EQ(rows()[midi].shown, "First there is: none there");

    // Closed and opened again while the scan runs: no second scan.
    click(close_button);
    click(gear);
    layers->set_gate(true);
    ASSERT_TRUE(scanned());
    EXPECT_EQ(layers->scans, 1);
    EXPECT_EQ(rows()[output].shown, "System default: A");
    EXPECT_EQ(rows()[midi].shown, "First there is: P");

    // A scan that ends while the card is closed is taken at the next opening,
    // which starts none of its own; the opening after that scans again.
    layers->outs = {"B", {"B"}};
    layers->set_gate(false);
    click(close_button);
    click(gear);
    // Waits until the second scan has really begun before the card closes, so the count of 2 below
    // can't depend on thread timing.
    ASSERT_TRUE(scans_reach(2));
    click(close_button);
    layers->set_gate(true);
    click(gear);
    ASSERT_TRUE(scanned());
    EXPECT_EQ(layers->scans, 2);
    EXPECT_EQ(rows()[output].shown, "System default: B");
    click(close_button);
    click(gear);
    ASSERT_TRUE(scanned());
    EXPECT_EQ(layers->scans, 3);
}

// Overrides the standalone flag from SetUp before the editor is made, then checks that opening the
// card neither starts a scan nor leaves one pending.
TEST_F(AudioPanelTest, ThePlugInNeverScans) {
    kelplugin::STANDALONE = false;
    open_editor();
    click(gear);
    ASSERT_TRUE(window->settings_panel.open);
    step();
    EXPECT_FALSE(panel().scan.pending());
    EXPECT_EQ(layers->scans, 0);
}

// The closed gate keeps both device lists at their placeholder. An input step must then leave the
// file untouched. An output step marks the panel as changed, but has to write B back and leave the
// input alone, so a saved choice isn't lost to an unfinished list.
TEST_F(AudioPanelTest, BeforeTheScanOnlyTheOutputStepWritesTheSavedChoiceAgain) {
    open_editor(R"("standalone": {"output": "B", "input": "Mic", "midi": "none"})");
    layers->set_gate(false);
    click(gear);
    EXPECT_EQ(rows()[input].shown, "Looking for devices\u2026");
    const std::string before = settings_text();
    click(next(input));
    EXPECT_FALSE(panel().changed);
    EXPECT_EQ(settings_text(), before);

    click(back(output));
    EXPECT_TRUE(panel().changed);
    EXPECT_EQ(saved().standalone.output, "B");
    EXPECT_EQ(saved().standalone.input, "Mic");
}

// With the fake lists the outputs are default, A, B; the inputs None, Mic, Line; and the MIDI
// entries first, none, P, Q. A step from Q therefore wraps to first. A name that isn't listed goes
// to the first entry in both directions.
TEST_F(AudioPanelTest, StepsWrapAndANameNotThereStepsToTheFirstEntry) {
    open_editor();
    click(gear);
    ASSERT_TRUE(scanned());
    using Name = std::optional<std::string>;
    const MidiInput first{MidiInput::Kind::first, ""};
    const MidiInput none{MidiInput::Kind::none, ""};
    const auto port = [](std::string p) { return MidiInput{MidiInput::Kind::port, std::move(p)}; };
    // Settings are given as output, input, MIDI. Each row changes only the stepped field, so the
    // comparison also catches a step that disturbs its neighbours.
    const struct {
        StandaloneSettings saved;
        std::string shown; // the stepped row's text before the step
        Row row;
        bool forward;
        StandaloneSettings after;
    } cases[] = {
        {{Name(), Name(), first}, "System default: A", output, true, {"A", Name(), first}},
        {{"B", Name(), first}, "B", output, true, {Name(), Name(), first}},
        {{Name(), Name(), first}, "System default: A", output, false, {"B", Name(), first}},
        {{"C", Name(), first}, "C (not there)", output, false, {Name(), Name(), first}},
        {{"C", Name(), first}, "C (not there)", output, true, {Name(), Name(), first}},
        {{Name(), Name(), first}, "None", input, true, {Name(), "Mic", first}},
        {{Name(), "Line", first}, "Line", input, true, {Name(), Name(), first}},
        {{Name(), "Gone", first}, "Gone (not there)", input, false, {Name(), Name(), first}},
        {{Name(), Name(), first}, "First there is: P", midi, true, {Name(), Name(), none}},
        {{Name(), Name(), port("Q")}, "Q", midi, true, {Name(), Name(), first}},
        {{Name(), Name(), first}, "First there is: P", midi, false, {Name(), Name(), port("Q")}},
        {{Name(), Name(), port("Z")}, "Z (not there)", midi, true, {Name(), Name(), first}},
    };
    for (const auto& c : cases) {
        // Sets the starting point directly in memory, which makes each row independent of the one
        // before.
        window->settings.standalone = c.saved;
        step();
        EXPECT_EQ(rows()[c.row].shown, c.shown);
        click(c.forward ? next(c.row) : back(c.row));
        // Checked twice: the live settings first, then what was saved.
        EXPECT_EQ(window->settings.standalone, c.after) << c.shown;
        EXPECT_EQ(saved().standalone, c.after) << c.shown;
    }
    EXPECT_TRUE(panel().changed);
}

TEST_F(AudioPanelTest, AnInputStepToTheSavedChoiceChangesNothing) {
    // Replaced before the card opens, so the scan finds no inputs at all. The step then wraps from
    // None to None, which must neither mark a change nor rewrite the file.
    layers->ins = {std::nullopt, {}};
    open_editor();
    click(gear);
    ASSERT_TRUE(scanned());
    const std::string before = settings_text();
    click(next(input)); // "None" is the only entry
    EXPECT_FALSE(panel().changed);
    EXPECT_EQ(settings_text(), before);
}

// The report stays the same throughout. Only the stalled flag is raised, and the next call to rows
// must turn the output line into an error while the input line keeps its text.
TEST_F(AudioPanelTest, StatusLinesFollowTheLiveReport) {
    set_report(standalone::Started{standalone::OutputInUse{"Card", 48000, 0}, std::nullopt,
                                   std::nullopt, std::nullopt});
    open_editor();
    click(gear);
    EXPECT_EQ(rows()[output].status, (audio::Status{"Playing on Card, 48 kHz"}));
    standalone::STALLED = true;
    EXPECT_EQ(
        rows()[output].status,
        (audio::Status{"No sound: Card isn't playing. Is it connected? Or pick another output.",
                       audio::Tone::error}));
    EXPECT_EQ(rows()[input].status, (audio::Status{"No audio input."}));
}

// Restart only calls the function given in the seams, which counts here. It is pressed once with
// nothing changed and once after an output step, and must call through both times.
TEST_F(AudioPanelTest, RestartAsksTheProgramWhetherOrNotAnythingChanged) {
    open_editor();
    click(gear);
    click(restart_button);
    EXPECT_EQ(restarts, 1);
    click(next(output));
    ASSERT_TRUE(panel().changed);
    click(restart_button);
    EXPECT_EQ(restarts, 2);
}

// Looks for a single vertex of exactly this colour inside the area. The colour is first converted
// to the form the meshes carry, as a direct comparison needs.
bool colour_in(const std::vector<kelvane_ui::gui::ClippedMesh>& meshes, kelvane_ui::Color32 c,
               kelvane_ui::gui::Rect area) {
    const auto want = kelvane_ui::theme::straight(c);
    for (const auto& m : meshes)
        for (const auto& v : m.vertices)
            if (v.color == want && area.contains(v.pos))
                return true;
    return false;
}

// The gear is never clicked, so both marks must show with the card closed. They need a standalone
// program and a reported problem together; either one alone must draw neither.
TEST_F(AudioPanelTest, NoSoundMarksTheGearAndShowsTheNotice) {
    const auto error = kelvane_ui::theme::color(kelvane_ui::theme::Role::error);
    // The dot sits 5 in from the gear button's top right corner.
    const kelvane_ui::gui::Rect dot{{gear.x + 15 - 9, gear.y - 12 + 1},
                                    {gear.x + 15 - 1, gear.y - 12 + 9}};
    // Covers x 800 to 1188 and y 66 to 120, below the gear button, so the dot can't be mistaken
    // for the notice.
    const kelvane_ui::gui::Rect notice{{800, 12 + 42 + 12}, {1200 - 12, 120}};
    const struct {
        bool standalone;
        std::optional<std::string> problem;
        bool marked;
    } cases[] = {
        {true, "There's no audio output.", true},
        {true, std::nullopt, false},
        {false, "There's no audio output.", false},
    };
    for (const auto& c : cases) {
        kelplugin::STANDALONE = c.standalone;
        set_report(standalone::Started{std::nullopt, std::nullopt, std::nullopt, c.problem});
        // A new editor for each row, made after the flag and the report are set.
        open_editor();
        step();
        EXPECT_EQ(colour_in(driver.meshes(), error, dot), c.marked) << c.standalone;
        EXPECT_EQ(colour_in(driver.meshes(), error, notice), c.marked) << c.standalone;
    }
}

} // namespace
