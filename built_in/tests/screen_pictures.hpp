#pragma once

// Screen pictures of the modules with screens: a drawing list rendered by the
// panel-art renderer (shapes only, texts aside) over a dark ground, compared
// with a committed golden PNG. Run with KEL_UPDATE_GOLDENS=1 to write the
// goldens afresh; new goldens are looked at by eye before they are committed.

#include "support/pictures.hpp"
#include "veridu/drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace built_in_test {

// The screen rectangle (x, y, w, h) of `words` drawn at `scale` and checked
// against `golden` (a path below the built_in folder).
inline void matches_golden(const std::vector<float>& words, float x, float y, float w, float h,
                           float scale, const std::string& golden) {
    const auto width = static_cast<std::uint32_t>(w * scale);
    const auto height = static_cast<std::uint32_t>(h * scale);
    const std::vector<veridu::Field> ground = {
        {0, 0, static_cast<float>(width), static_cast<float>(height), {0.11f, 0.12f, 0.13f, 1}}};
    veridu::Rendering r = veridu::Drawing::read(words).render(width, height, ground, h, x, y, scale,
                                                              {}, veridu::identity_color);
    // The ground is known to the renderer but not painted: paint it below.
    veridu::Picture& p = r.picture;
    for (std::size_t i = 0; i < p.bytes.size(); i += 4) {
        const float a = p.bytes[i + 3] / 255.0f;
        const float base[3] = {28, 31, 33};
        for (int c = 0; c < 3; ++c)
            p.bytes[i + c] =
                static_cast<std::uint8_t>(p.bytes[i + c] * a + base[c] * (1 - a) + 0.5f);
        p.bytes[i + 3] = 255;
    }
    const std::filesystem::path path = std::filesystem::path(BUILT_IN_SOURCE) / golden;
    const char* update = std::getenv("KEL_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(veridu::testing::write_png(path, p)) << path;
        return;
    }
    const auto theirs = veridu::testing::read_png(path);
    ASSERT_TRUE(theirs.has_value()) << "no golden " << path << " (KEL_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(theirs->width, p.width);
    ASSERT_EQ(theirs->height, p.height);
    EXPECT_EQ(veridu::testing::differences(p, *theirs, path.stem().string()), "") << golden;
}

} // namespace built_in_test
