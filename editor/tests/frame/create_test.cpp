/*
 * Checks what create() hands back before a frame is run: the window's size rules and the state
 * read from the settings file and the shared parameters. Each test writes its settings first,
 * because create() reads them as it builds. The kept window size lives in the shared block, which
 * every editor made from the same parameters uses.
 */
#include "editor_fixture.hpp"

namespace {

using kel_test::EditorTest;
using kelplugin::WindowSize;

TEST_F(EditorTest, SizeComesFromTheKeptWindowOrTheDefault) {
    // A zero in either direction discards both, so 0 × 700 opens at 1200 × 600, not 1200 × 700.
    const struct {
        WindowSize kept;
        WindowSize size;
    } cases[] = {
        {{0, 700}, {1200, 600}},        {{900, 0}, {1200, 600}}, {{1400, 800}, {1400, 800}},
        {{1000, 500}, {1120, 580}},     // never below the smallest editor
        {{65535, 65535}, {7680, 4320}}, // nor above the largest window
    };
    write_settings();
    for (const auto& c : cases) {
        shared.window[0] = c.kept.width;
        shared.window[1] = c.kept.height;
        const auto made = kelplugin::editor::create(params);
        EXPECT_EQ(made.rules.size, c.size);
        // Width sits in the upper 32 bits; it is widened before the shift, which would otherwise
        // lose it.
        EXPECT_EQ(made.rules.pending_size, (std::uint64_t{c.size.width} << 32) | c.size.height);
        EXPECT_EQ(made.rules.min, (WindowSize{1120, 580}));
        EXPECT_EQ(made.rules.max, (WindowSize{0xffffffffu, 0xffffffffu}));
        EXPECT_TRUE(made.rules.can_resize);
        EXPECT_EQ(made.ui->seen_size, c.size);
    }
}

// A name in the wrong case, like a missing one, falls back to layout 0.
TEST_F(EditorTest, KeyboardSettingPicksALayoutByExactName) {
    const struct {
        const char* setting;
        std::size_t layout;
        const char* name;
    } cases[] = {
        {"\"keyboard\": \"Isomorphic\"", 1, "Isomorphic"},
        {"\"keyboard\": \"isomorphic\"", 0, "Piano"},
        {"\"keyboard\": \"Drumpad\"", 2, "Drumpad"},
        {"\"keyboard\": \"Piano\"", 0, "Piano"},
        {"\"keyboard_open\": true", 0, "Piano"},
    };
    for (const auto& c : cases) {
        write_settings(c.setting);
        const auto made = kelplugin::editor::create(params);
        EXPECT_EQ(made.ui->keys.layout_index, c.layout) << c.setting;
        EXPECT_EQ(made.ui->keys.runtime.def.name, c.name) << c.setting;
    }
}

TEST_F(EditorTest, BothAreasOffOpensTheVoiceArea) {
    write_settings("\"layout\": {\"keyboard_height\": 180, \"notes_height\": 110, "
                   "\"areas\": [false, false], \"voice_share\": 0.6}");
    const auto made = kelplugin::editor::create(params);
    EXPECT_EQ(made.ui->patch_layout.areas, (std::array<bool, 2>{true, false}));
}

TEST_F(EditorTest, EveryCallBuildsANewUiObject) {
    write_settings();
    const auto a = kelplugin::editor::create(params);
    const auto b = kelplugin::editor::create(params);
    EXPECT_NE(a.ui, b.ui);
    EXPECT_EQ(a.ui->shared, b.ui->shared);
}

} // namespace
