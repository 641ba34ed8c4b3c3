#pragma once

// Off-screen pictures held against reviewed golden PNGs in tests/goldens.
// KEL_UPDATE_GOLDENS=1 writes the goldens afresh instead of comparing; a new
// golden is looked at by eye before it is committed.
//
// A picture matches by the rule of kel_testing/picture_match.hpp: what differs
// between machines passes, what a person would see fails.

#include "kel_testing/picture_match.hpp"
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
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    const auto verdict = kel_testing::match_pictures(picture.rgb, {golden.get(), bytes}, w, h, 3);
    if (!verdict.same) {
        // What it drew and where it differs, beside the golden, for a look.
        const auto keep = [&](const std::vector<std::uint8_t>& rgb, const std::string& as) {
            const auto png = kelvane_ui::snapshot::encode_png({picture.width, picture.height, rgb});
            const auto file = std::filesystem::temp_directory_path() / (as + name);
            if (png)
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(png->data()),
                           static_cast<std::streamsize>(png->size()));
            return file;
        };
        const auto seen = keep(picture.rgb, "seen-");
        keep(verdict.difference, "difference-");
        ADD_FAILURE() << name << ": " << verdict.summary() << "; drawn " << seen
                      << " (KEL_UPDATE_GOLDENS=1 writes the golden afresh)";
    }
}

} // namespace editor_test
