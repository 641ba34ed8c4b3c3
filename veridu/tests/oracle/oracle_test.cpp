// Panel art drawn here against the same files drawn by rsvg-convert. The
// references are kept beside the fixtures; when rsvg-convert is installed the
// files are drawn afresh by it as well (and VERIDU_WRITE_REFERENCES=1 keeps
// those drawings as the new references).

#include "support/pictures.hpp"
#include "veridu/panel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veridu {
namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(VERIDU_FIXTURES) / "oracle";

struct Fixture {
    std::string file;
    std::uint32_t width = 0, height = 0; // 0: the art's own size
    std::string name;
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".svg")
            out.push_back({entry.path().filename().string(), 0, 0, entry.path().stem().string()});
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.file < b.file; });
    // Stretched to another shape, and drawn at twice the size.
    out.push_back({"panel_knobs.svg", 150, 150, "panel_knobs_stretched"});
    out.push_back({"panel_strip.svg", 120, 320, "panel_strip_zoom2"});
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PrintTo(const Fixture& f, std::ostream* out) {
    *out << f.name;
}

class Oracle : public ::testing::TestWithParam<Fixture> {};

TEST_P(Oracle, MatchesTheReferenceRenderer) {
    const Fixture& f = GetParam();
    std::string text = read_file(folder / f.file);
    auto svg = document(text);
    ASSERT_TRUE(svg.ok()) << svg.error();
    std::uint32_t w = f.width ? f.width : static_cast<std::uint32_t>(std::ceil(svg->width));
    std::uint32_t h = f.height ? f.height : static_cast<std::uint32_t>(std::ceil(svg->height));
    auto ours = render_sized(text, w, h, identity_color);
    ASSERT_TRUE(ours.ok()) << ours.error();

    fs::path kept = folder / "references" / (f.name + ".png");
    auto live = testing::reference_render(folder / f.file, w, h);
    if (live && std::getenv("VERIDU_WRITE_REFERENCES")) {
        fs::create_directories(kept.parent_path());
        testing::write_png(kept, *live);
    }
    auto theirs = live ? live : testing::read_png(kept);
    if (!theirs)
        GTEST_SKIP() << "neither rsvg-convert nor a kept reference for " << f.name;
    EXPECT_EQ(testing::differences(*ours, *theirs, f.name), "") << f.name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Oracle, ::testing::ValuesIn(fixtures()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace veridu
