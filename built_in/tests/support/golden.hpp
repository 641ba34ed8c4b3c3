#pragma once

// A screen's draw list rendered by the panel-art renderer and compared with a
// committed PNG. A missing golden is written when KEL_UPDATE_GOLDENS is set
// (then look at it before committing it) and fails the test otherwise.

#include "support/pictures.hpp"
#include "veridu/drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace screen_test {

// The picture of `words` for the screen rectangle at (x, y), w × h panel
// units, `scale` pixels a unit.
inline veridu::Picture picture_of(std::span<const float> words, float x, float y, float w, float h,
                                  float scale) {
    const auto drawing = veridu::Drawing::read(words);
    return drawing
        .render(static_cast<std::uint32_t>(w * scale), static_cast<std::uint32_t>(h * scale), {}, h,
                x, y, scale, {}, veridu::identity_color)
        .picture;
}

inline void expect_golden(const veridu::Picture& picture, const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(KEL_BUILT_IN_GOLDENS) / (name + ".png");
    const auto golden = veridu::testing::read_png(path);
    if (!golden) {
        if (std::getenv("KEL_UPDATE_GOLDENS") != nullptr) {
            ASSERT_TRUE(veridu::testing::write_png(path, picture)) << path;
            return;
        }
        FAIL() << "no golden picture " << path << " (KEL_UPDATE_GOLDENS=1 writes it)";
    }
    EXPECT_EQ(veridu::testing::differences(picture, *golden, name), "") << name;
}

} // namespace screen_test
