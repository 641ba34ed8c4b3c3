// The SDK's example module as the host shows it: its own panel and its lights,
// from a modules folder as the plug-in scans it. The SDK's out-of-tree test
// runs this against the copy it built with the installed SDK
// (KEL_EXAMPLE_MODULE names that file).

#include "support.hpp"

#include "native_host/scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace native_host {
namespace {

TEST(ExampleModule, TheHostShowsItsPanelAndLights) {
    const char* built = std::getenv("KEL_EXAMPLE_MODULE");
    const std::filesystem::path library = built != nullptr ? built : EXAMPLE_MODULE;
    const std::filesystem::path folder = temp_folder() / "example_panel";
    native_test::write_file(folder / "Example" / "gain.so", native_test::file_bytes(library));
    refresh_with(folder, {}, true, {});
    const std::shared_ptr<Native> kind = native("native/Example/Gain");
    ASSERT_TRUE(kind) << (notes().empty() ? "no note" : notes().front().label);

    const std::shared_ptr<const Panel> panel = kind->panel();
    ASSERT_TRUE(panel) << "the panel doesn't reach the host";
    EXPECT_EQ(panel->width, 255);
    EXPECT_EQ(panel->height, 105);
    ASSERT_EQ(panel->params.size(), 2u);
    EXPECT_EQ(panel->params[0].kind, "knob");
    EXPECT_EQ(panel->params[1].index, 1u);
    EXPECT_EQ(panel->inputs.size(), 1u);
    EXPECT_EQ(panel->outputs.size(), 1u);
    ASSERT_EQ(panel->lights.size(), 2u);
    EXPECT_EQ(panel->lights[1].first, 1u);
    EXPECT_EQ(panel->lights[1].colors, std::vector<std::string>{"#ed4c3c"});
    EXPECT_EQ(panel->style, "stock");

    // Full scale lights the level light; muting lights the other one.
    rovivev::module::Box module = kind->create(rovivev::Context(48000.0f));
    ASSERT_TRUE(module);
    ASSERT_EQ(module->n_lights(), 2u);
    const rovivev::Context ctx(48000.0f);
    const std::array<float, 1> in{5.0f};
    std::array<float, 1> out{};
    std::array<float, 2> lights{};
    module->tick(in, out, ctx);
    module->lights(lights);
    EXPECT_GT(lights[0], 0.99f);
    EXPECT_EQ(lights[1], 0.0f);
    module->set_param(1, 1.0f);
    module->tick(in, out, ctx);
    EXPECT_EQ(out[0], 0.0f);
    module->lights(lights);
    EXPECT_EQ(lights[1], 1.0f);
}

} // namespace
} // namespace native_host
