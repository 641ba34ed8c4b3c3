// One edit end to end with the real engine: the edit is kept as the state to
// save, the engine is rebuilt in the background, handed over, and after one
// audio block the new module plays and shows in the lights.

#include "latch_kit.hpp"

#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;

namespace {

struct Instance {
    kelplugin::KelParams params;
    std::unique_ptr<kelplugin::Kelvane> plugin;
    std::array<std::vector<float>, 8> out;
    std::array<float*, 8> out_ptrs{};

    Instance() {
        kelplugin::LOOKED = true;
        plugin = std::make_unique<kelplugin::Kelvane>(params.shared());
        plugin->reset(params, 48000.0, 256);
        for (std::size_t c = 0; c < out.size(); ++c) {
            out[c].assign(256, 0.0f);
            out_ptrs[c] = out[c].data();
        }
    }
    void block() {
        kelplugin::Block b;
        b.outputs = std::span<float* const>(out_ptrs.data(), out_ptrs.size());
        b.frames = 256;
        plugin->process(params, b);
    }
    kelplugin::Shared& shared() { return *params.shared(); }
};

} // namespace

TEST(EndToEnd, AnAddedModulePlaysAfterTheRebuild) {
    Instance in;
    in.block();
    PatchView v;
    v.tick(in.params, in.shared());
    ASSERT_TRUE(v.patch);

    const rovivev::spec::Spec* spec = rovivev::manifest::spec("custom/Constant");
    ASSERT_NE(spec, nullptr);
    v.apply(Action::Add{spec, Area::fx, {0, 100}}, in.shared(), 1.0);
    ASSERT_TRUE(v.focused);
    const std::uint32_t id = *v.focused;
    // The constant's value, turned before the rebuild starts, plays in the new
    // engine.
    v.turn_knobs(std::vector<KnobTurn>{{0, id, 0.5f}}, in.shared());
    v.end_knob_gesture(in.shared());

    std::optional<kelplugin::PatchFile> kept = in.shared().kept_file();
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->text().find("\"custom/Constant\""), std::string::npos);

    ASSERT_TRUE(view_test::until([&] { v.tick(in.params, in.shared()); },
                                 [&] { return !v.rebuild && !v.rebuild_wanted; }));
    {
        std::lock_guard guard(in.shared().pending.lock);
        ASSERT_TRUE(in.shared().pending.value);
    }
    std::shared_ptr<const rovivev::Lights> lights = in.shared().lights();
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->output(id, 0), std::optional<float>(0.0f));

    in.block();
    {
        std::lock_guard guard(in.shared().pending.lock);
        EXPECT_FALSE(in.shared().pending.value);
    }
    v.tick(in.params, in.shared());
    ASSERT_EQ(v.lights, lights);
    std::optional<float> shown = lights->output(id, 0);
    ASSERT_TRUE(shown);
    EXPECT_FLOAT_EQ(*shown, 0.5f);
}
