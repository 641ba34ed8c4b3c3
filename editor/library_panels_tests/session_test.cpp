// The whole editor, headless, against the fake library service: find a
// community patch by typing, double-click it, and it plays.

#include "frame/editor_fixture.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelplugin/library/index.hpp"
#include "support.hpp"

namespace {

namespace gui = kelvane_ui::gui;
using kel_test::Answer;
using kelvane_ui::testing::FrameDriver;

// The service is declared before the variable that holds its address, so it exists first and is
// destroyed last. Both are ready before a test calls make().
class Session : public kel_test::EditorTest {
protected:
    library_test::Service service;
    kel_test::ScopedEnv library_env{"KELVANE_LIBRARY_URL", service.base()};

    // The card's inner rectangle, as the browser lays it out.
    gui::Rect inner() const {
        // The card is 860 by 480, centred on x 600 and midway between the browser's top and 600.
        // The insets are 24 at the sides, 46 above and 20 below. With a top of 40 the inner
        // rectangle runs from (194, 126) to (1006, 540).
        const float top = window->browser.top;
        const gui::Vec2 c{600, (top + 600) / 2};
        return {{c.x - 430 + 24, c.y - 240 + 46}, {c.x + 430 - 24, c.y + 240 - 20}};
    }
};

TEST_F(Session, TypingAndDoubleClickingACommunityPatchLoadsIt) {
    service.on("items",
               Answer::json(200,
                            R"({"items":[{"id":"c1","kind":"patch","name":"Glass Pad",)"
                            R"("author":{"id":"u7","artist":"Ann"},"page":"/p/c1"}],"total":1})"));
    service.on("items/c1", Answer::json(200, R"({"id":"c1","name":"Glass Pad"})"));
    rovivev::patch::Patch patch;
    patch.name = "Glass Pad";
    // The patch's JSON is spliced in as an object, not as a quoted string, and the last brace
    // closes the package around it.
    service.package("c1", "latest",
                    R"({"kind":"patch","item":"c1","name":"Glass Pad","author":"Ann",)"
                    R"("version":1,"patch":)" +
                        patch.to_json() + "}");
    // Written before make(), so the editor starts with the library as its patch bank.
    write_settings(R"("patch_bank": "library")");
    make();
    step();
    window->browser.toggle(window->settings);
    step();
    step();
    // Nothing is clicked first, so the text reaches the search box only if opening the browser
    // gave it the focus.
    step({FrameDriver::text("glass")});
    EXPECT_EQ(window->browser.search, "glass") << "the search box has the focus";
    for (int i = 0; i < 20; ++i)
        step();
    ASSERT_TRUE(frames_until([&] { return !window->browser.bank.items.empty(); }));
    ASSERT_EQ(window->browser.bank.items.size(), 1u);
    // The typed word must lead to one request, however many frames have passed since.
    ASSERT_EQ(service.requests("items").size(), 1u);
    EXPECT_NE(service.requests("items")[0].path.find("q=glass"), std::string::npos);

    const gui::Rect r = inner();
    // A point inside the first row, measured from the inner rectangle: x 416 when its left edge is
    // 194.
    const gui::Vec2 first_row{r.left() + 162 + 60, r.top() + 36 + 4 + 20};
    step({FrameDriver::move(first_row)});
    step(FrameDriver::click(first_row));
    // The second click at the same place, one frame later, makes the double-click.
    step(FrameDriver::click(first_row));
    // A status can also be an error, so its text and kind are checked after the wait.
    ASSERT_TRUE(frames_until([&] { return window->status.has_value(); }));
    ASSERT_TRUE(window->status);
    EXPECT_EQ(window->status->text, "Loaded Glass Pad");
    EXPECT_FALSE(window->status->is_error);

    const auto places = kelplugin::library::Places::current();
    ASSERT_TRUE(places);
    // The file goes into a folder named after the artist and takes the item's name.
    const std::filesystem::path file = places->patch_folder / "Ann" / "Glass Pad.json";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(places->patch_folder.filename().string().rfind("Library", 0), 0u);
    const auto index = kelplugin::library::Index::read(places->index_file);
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.items[0].item, "c1");
    EXPECT_EQ(index.items[0].path, file);
    // The open browser must know of the installed item too, not just the index on disk.
    EXPECT_EQ(window->browser.bank.installed_items.size(), 1u);
}

} // namespace
