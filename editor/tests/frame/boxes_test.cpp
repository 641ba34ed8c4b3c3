// Boxes and panels hold the texts they show, as drawn: the error box with a
// long path in its message, the publishing card with a long error, and a
// factory patch's notes and a long warning in the notes panel.

#include "editor_fixture.hpp"

#include "kelplugin/files.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "rovivev/patch/patch.hpp"

#include <filesystem>

namespace {

namespace gui = kelvane_ui::gui;
namespace theme = kelvane_ui::theme;
namespace snapshot = kelvane_ui::snapshot;
using theme::Role;

class Boxes : public kel_test::EditorTest {
protected:
    gui::Vec2 screen{1280, 720};

    snapshot::Picture picture() { return EditorTest::picture(screen); }
    role_ink::Ink ink(Role role) { return EditorTest::ink(role, screen); }
};

// The longest unbroken run of ink in row y.
int longest_run(const role_ink::Ink& ink, int y) {
    int best = 0;
    int run = 0;
    for (int x = 0; x < static_cast<int>(ink.width); ++x) {
        run = ink.at(x, y) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// A notice whose path breaks its lines at other places than a count of
// characters would: every line of it lies inside the box's outline.
TEST_F(Boxes, TheErrorBoxHoldsALongPath) {
    make();
    step();
    window->status = kelplugin::editor::Message{
        "The last session's patch couldn't be read and was left out; the rest is restored. The "
        "file is kept as /home/musician/music/kelvane-sessions/Kelvane "
        "Rivirav/standalone.json.bad.",
        true};
    const role_ink::Ink error = ink(Role::error);
    // The outline's top and bottom are the rows with long unbroken runs of
    // the error colour; the text's rows lie between them.
    std::vector<int> edges;
    for (int y = 0; y < static_cast<int>(error.height); ++y)
        if (longest_run(error, y) > 200)
            edges.push_back(y);
    ASSERT_GE(edges.size(), 2u) << "no box outline";
    const int top = edges.front();
    const int bottom = edges.back();
    const auto drawn = error.bounds(error.all());
    ASSERT_TRUE(drawn);
    EXPECT_GE(drawn->top(), static_cast<float>(top));
    EXPECT_LE(drawn->bottom(), static_cast<float>(bottom + 1))
        << "text drawn down to " << drawn->bottom() << ", the box ends at " << bottom;
    const auto lines = error.bands({{drawn->left() + 2, static_cast<float>(top + 2)},
                                    {drawn->right() - 2, static_cast<float>(bottom - 1)}});
    EXPECT_GE(lines.size(), 3u);
}

// Poly Pad's notes, longer than a line, in the notes panel under the play view
// of a window 1600 wide: they wrap, and every line lies inside the panel.
TEST_F(Boxes, APatchsNotesStayInsideTheirPanel) {
    const auto file = kelplugin::read_file(std::filesystem::path(KEL_SOURCE_ROOT) /
                                           "factory_patches" / "poly_pad.json");
    ASSERT_TRUE(file);
    const auto patch = rovivev::patch::Patch::from_json(*file);
    ASSERT_TRUE(patch);
    write_settings(R"("notes_open": true)");
    make();
    step();
    const gui::Vec2 wide{1600, 900};
    window->notes.buffer.clear();
    const snapshot::Picture empty = EditorTest::picture(wide);
    ASSERT_TRUE(window->placed.notes) << "no notes panel";
    const gui::Rect panel = *window->placed.notes;
    window->notes.buffer = patch->notes;
    const role_ink::Ink notes = role_ink::difference(EditorTest::picture(wide), empty);
    const auto drawn = notes.bounds(notes.all());
    ASSERT_TRUE(drawn) << "the notes are not seen";
    EXPECT_TRUE(panel.contains(drawn->min) && panel.contains(drawn->max))
        << "notes drawn from " << drawn->left() << " to " << drawn->right() << ", the panel is "
        << panel.left() << " to " << panel.right();
    EXPECT_GE(notes.bands(panel).size(), 2u) << "the notes are not wrapped";
}

// A warning longer than the panel is wide wraps inside the notes panel.
TEST_F(Boxes, AWarningWrapsInsideTheNotesPanel) {
    write_settings(R"("notes_open": true, "layout": {"notes_height": 300})");
    make();
    step();
    const std::string warning =
        "Module 12 (custom/Grain Cloud) isn't played: its script "
        "/home/musician/music/kelvane-sessions/modules/grain_cloud.dsp didn't compile within "
        "its time, and the module is left silent until the script is saved again; the other "
        "modules of the patch play as they are, and the script's log is kept beside it";
    const auto warned = [&](bool with) {
        std::lock_guard guard(shared.info.lock);
        shared.info.value.warnings = {"A first, short warning"};
        if (with)
            shared.info.value.warnings.push_back(warning);
    };
    warned(false);
    const snapshot::Picture one = picture();
    ASSERT_TRUE(window->placed.notes) << "no notes panel";
    const gui::Rect panel = *window->placed.notes;
    warned(true);
    const role_ink::Ink ink = role_ink::difference(picture(), one);
    const auto drawn = ink.bounds(ink.all());
    ASSERT_TRUE(drawn) << "the warning is not seen";
    EXPECT_TRUE(panel.contains(drawn->min) && panel.contains(drawn->max))
        << "drawn from " << drawn->left() << " to " << drawn->right() << ", the panel is "
        << panel.left() << " to " << panel.right();
    // Its lines (right of the count of warnings above them, which changes too),
    // each short of the panel's right edge, which a line cut there would reach.
    EXPECT_GE(ink.bands({{panel.left() + 60, panel.top()}, panel.max}).size(), 2u);
    EXPECT_LT(drawn->right(), panel.right() - 8);
}

// At 1600 × 900, with the notes panel at its usual height, a patch's
// warnings need the panel's scroll bar: they wrap beside the bar. Each
// warning here is one line at the panel's full width but two beside the bar:
// none of them is cut under the bar.
TEST_F(Boxes, WarningsWrapBesideTheNotesScrollBar) {
    screen = {1600, 900};
    write_settings(R"("notes_open": true)");
    make();
    (void)picture();
    ASSERT_TRUE(window->placed.notes) << "no notes panel";
    const gui::Rect panel = *window->placed.notes;
    // The scroll bar: the panel's right edge less its margins (12 and 4),
    // 14 wide; the warnings' area, the panel less its margins.
    const gui::Rect bar{{panel.right() - 30, panel.top()}, {panel.right() - 16, panel.bottom()}};
    const float beside = panel.width() - 32 - 14;
    const gui::FontId font = gui::FontId::proportional(11);
    // Measured in a context that draws the editor as the pictures do.
    snapshot::Snapshot measure(screen.x, screen.y, 1);
    (void)measure.run({}, [&](gui::Ui& ui) { window->ui(ui, host); });
    const auto width = [&](const std::string& s) { return measure.context().text_size(s, font).x; };
    // Narrow words up to 8 points or more short of the bar, then a last word
    // that passes the bar's edge but fits in the full width.
    std::string first = "not implemented, skipped: third-party/an unknown kind";
    while (width(first + " i") <= beside - 8)
        first += " i";
    std::string last = "m";
    while (width(first + " " + last) <= beside)
        last += "m";
    ASSERT_LE(width(first + " " + last), beside + 14);
    {
        std::lock_guard guard(shared.info.lock);
        shared.info.value.warnings.assign(8, first + " " + last);
    }
    const role_ink::Ink thumb = ink(Role::button);
    const role_ink::Ink lines = ink(Role::muted);
    ASSERT_TRUE(thumb.bounds(bar)) << "no scroll bar where it was looked for";
    ASSERT_TRUE(lines.bounds(panel)) << "the warnings are not seen";
    // Nothing of them in the last 4 points before the bar.
    const gui::Rect edge{{bar.left() - 4, panel.top()}, {bar.left(), panel.bottom()}};
    EXPECT_FALSE(lines.bounds(edge)) << "a warning is cut under the scroll bar";
}

// The publishing card grows to hold a long error: its lines end above the
// card's buttons.
TEST_F(Boxes, ThePublishingCardHoldsALongError) {
    make();
    step();
    auto& card = window->share_card;
    card.open = true;
    card.title = "Poly Pad";
    std::string error = "Couldn't publish: the picture ";
    for (int i = 0; i < 8; ++i)
        error += "/home/musician/music/kelvane-sessions/pictures/";
    error += "poly pad.png couldn't be read, and nothing was sent to the Community Library.";
    card.result = error;
    const role_ink::Ink text = ink(Role::error);
    const auto lines = text.bounds(text.all());
    ASSERT_TRUE(lines) << "the error is not seen";
    EXPECT_GE(text.bands(text.all()).size(), 5u);
    const role_ink::Ink buttons = ink(Role::button);
    const auto close = buttons.bounds({{lines->left(), lines->top()}, {lines->right(), screen.y}});
    ASSERT_TRUE(close) << "no button under the error";
    EXPECT_LE(lines->bottom(), close->top()) << "the error runs down to " << lines->bottom()
                                             << ", the buttons start at " << close->top();
}

} // namespace
