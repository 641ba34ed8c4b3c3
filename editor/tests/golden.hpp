#pragma once

// Off-screen pictures held against reviewed golden PNGs in tests/goldens.
// KEL_UPDATE_GOLDENS=1 writes the goldens afresh instead of comparing; a new
// golden is looked at by eye before it is committed.
//
// A picture matches when every channel is within 2 levels of the golden's,
// or within 24 where the golden has an edge (a neighbour more than 24 levels
// apart), and the mean difference is at most 1 level.

#include "kelvane_ui/snapshot/snapshot.hpp"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace editor_test {

inline std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(KEL_EDITOR_TESTS) / "goldens" / name;
}

inline bool updating_goldens() {
    const char* v = std::getenv("KEL_UPDATE_GOLDENS");
    return v != nullptr && std::string(v) == "1";
}

// The largest difference of a golden pixel's channels from its 8 neighbours'.
inline int edge_strength(const std::uint8_t* rgb, int w, int h, int x, int y) {
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int{rgb[3 * (y * w + x) + c]} -
                                               int{rgb[3 * (ny * w + nx) + c]}));
        }
    return most;
}

inline void matches_golden(const kelvane_ui::snapshot::Picture& picture, const std::string& name) {
    const std::filesystem::path path = golden_path(name);
    if (updating_goldens()) {
        const auto png = kelvane_ui::snapshot::encode_png(picture);
        ASSERT_TRUE(png);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()),
                   static_cast<std::streamsize>(png->size()));
        return;
    }
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> golden(stbi_load(path.c_str(), &w, &h, &channels, 3),
                                                     stbi_image_free);
    ASSERT_TRUE(golden) << "no golden " << path << " (KEL_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(static_cast<std::uint32_t>(w), picture.width);
    ASSERT_EQ(static_cast<std::uint32_t>(h), picture.height);
    double sum = 0;
    std::size_t off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = 3 * (static_cast<std::size_t>(y) * w + x) + c;
                const int d = std::abs(int{picture.rgb[i]} - int{golden.get()[i]});
                sum += d;
                if (d > 2 && (d > 24 || edge_strength(golden.get(), w, h, x, y) <= 24))
                    ++off;
            }
    const double mean = sum / static_cast<double>(picture.rgb.size());
    if (off > 0 || mean > 1.0) {
        // What it drew, beside the golden, for a look.
        const auto png = kelvane_ui::snapshot::encode_png(picture);
        const auto seen = std::filesystem::temp_directory_path() / ("seen-" + name);
        if (png)
            std::ofstream(seen, std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()),
                       static_cast<std::streamsize>(png->size()));
        ADD_FAILURE() << name << ": " << off << " channels off, mean " << mean << "; drawn " << seen
                      << " (KEL_UPDATE_GOLDENS=1 writes the golden afresh)";
    }
}

} // namespace editor_test
