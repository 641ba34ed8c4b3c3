// Window sizes read back from a saved state: one rule bounds them all, in the
// record a host keeps and in the earlier format the standalone program keeps.
#include "kelplugin/window_size.hpp"

#include "kelplugin/host_state.hpp"
#include "kelplugin/state.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelplugin {
namespace {

constexpr std::uint32_t most = 0xffffffffu;

TEST(WindowSize, HeldBetweenTheSmallestEditorAndTheScreenOrTheLargestWindow) {
    const std::optional<WindowSize> no_screen;
    const WindowSize full_hd{1920, 1200};
    const WindowSize tiny{800, 480};
    const struct {
        WindowSize saved;
        std::optional<WindowSize> screen;
        WindowSize bounded;
    } cases[] = {
        {{0, 0}, no_screen, {0, 0}}, // never sized: left for the default
        {{0, 700}, no_screen, {0, 700}},
        {{900, 0}, full_hd, {900, 0}},
        {{1600, 900}, no_screen, {1600, 900}},
        {{1600, 900}, full_hd, {1600, 900}},
        {{1000, 500}, no_screen, {1120, 580}},
        {{1, 1}, full_hd, {1120, 580}},
        {{65535, 65535}, no_screen, {7680, 4320}},
        {{16384, 16384}, no_screen, {7680, 4320}},
        {{most, most}, no_screen, {7680, 4320}},
        {{65535, 65535}, full_hd, {1920, 1200}},
        {{most, 700}, full_hd, {1920, 700}},
        {{1600, 900}, tiny, {1120, 580}}, // the smallest editor even so
        {{1600, 900}, WindowSize{0, 0}, {1600, 900}},
        {{10000, 10000}, WindowSize{most, most}, {7680, 4320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.width) + "x" + std::to_string(c.saved.height));
        EXPECT_EQ(bounded_window(c.saved, c.screen), c.bounded);
        // Bounding again changes nothing.
        EXPECT_EQ(bounded_window(c.bounded, c.screen), c.bounded);
    }
}

TEST(WindowSize, EveryReaderOfASavedSizeBoundsIt) {
    const struct {
        std::string size;
        WindowSize read;
    } cases[] = {
        {"[65535,65535]", {7680, 4320}}, {"[4294967295,4294967295]", {7680, 4320}},
        {"[16384,16384]", {7680, 4320}}, {"[1000,500]", {1120, 580}},
        {"[1600,900]", {1600, 900}},     {"[0,0]", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The record a host keeps.
        auto kept = read_kept(R"({"patch":null,"play":null,"window":)" + c.size + "}");
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(kept->window, c.read);
        // The earlier format, which the standalone program's state file uses.
        const std::string old =
            R"({"fields":{"editor-state":"{\"size\":)" + c.size + R"(}"},"params":{}})";
        auto imported =
            from_earlier_state({reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
        ASSERT_TRUE(imported);
        ASSERT_TRUE(imported->extra);
        auto record = read_kept(
            {reinterpret_cast<const char*>(imported->extra->data()), imported->extra->size()});
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(record->window, c.read);
    }
}

} // namespace
} // namespace kelplugin
