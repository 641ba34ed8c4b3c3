// Boxes and panels hold the texts they show: the error box with a long path in
// its message, wrapped inside, as drawn.

#include "editor_fixture.hpp"

#include "kelvane_ui/gui/visuals.hpp"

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

} // namespace
