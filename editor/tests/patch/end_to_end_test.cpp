// One edit end to end with the real engine: the edit is kept as the state to
// save, the engine is rebuilt in the background, handed over, and after one
// audio block the new module plays and shows in the lights.

#include "latch_kit.hpp"

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/kelvane.hpp"
#include "kelplugin/modules.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <utility>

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

// The host's side of the gestures a patch load makes: the values land at once.
struct Gestures final : kelplugin::host::Gestures {
    kelplugin::KelParams& params;
    explicit Gestures(kelplugin::KelParams& p) : params(p) {}
    void begin(std::uint32_t) override {}
    void set(std::uint32_t id, double v) override { params.set_normalized(id, v); }
    void end(std::uint32_t) override {}
    bool standalone() const override { return true; }
};

// Loads the patch file as the "Load a patch" dialog's answer is, plays a
// block and shows the patch in the view.
void load(Instance& in, PatchView& v, const std::filesystem::path& file) {
    Gestures gestures(in.params);
    in.block();
    auto loaded = kelplugin::load_patch(in.params, in.shared(), gestures, file);
    ASSERT_TRUE(loaded) << loaded.error();
    in.block();
    v.tick(in.params, in.shared());
    ASSERT_TRUE(v.patch);
}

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

// A patch file may leave out a module's values; the module plays its defaults
// for them. Loaded from a file as the "Load a patch" dialog's answer is, such a
// knob or switch, turned in the editor, plays in the next block: knob turns go
// to the playing engine without a rebuild.
TEST(EndToEnd, AKnobTheFileLeftOutPlaysWhenTurned) {
    struct Case {
        const char* module;   // the file's module entry, id 1
        std::uint64_t knob;   // the knob it leaves out
        float value;          // turned to
        bool (*plays)(float); // the output after the turn
    };
    const Case cases[] = {
        // A constant with no stored value at all.
        {R"({"kind": "custom/Constant", "id": 1, "area": "fx"})", 0, 0.5f,
         [](float out) { return out == 0.5f; }},
        // A switched constant that stores its value but not its switch, off by
        // default: switched on, it gives its value.
        {R"({"kind": "ConstSwT", "id": 1, "area": "fx", "params": [127]})", 1, 1.0f,
         [](float out) { return out > 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        kel_test::TempDir dir;
        const std::filesystem::path file = dir.path() / "left out.json";
        std::ofstream(file) << R"({"name": "Left out", "modules": [)" << c.module
                            << R"(], "cables": []})";

        Instance in;
        PatchView v;
        ASSERT_NO_FATAL_FAILURE(load(in, v, file));
        ASSERT_EQ(v.patch->name, "Left out");
        std::shared_ptr<const rovivev::Lights> lights = in.shared().lights();
        ASSERT_NE(lights, nullptr);
        ASSERT_TRUE(lights->output(1, 0));
        const float before = *lights->output(1, 0);

        v.turn_knobs(std::vector<KnobTurn>{{c.knob, 1, c.value}}, in.shared());
        v.end_knob_gesture(in.shared());
        in.block();
        v.tick(in.params, in.shared());
        EXPECT_FALSE(v.rebuild_wanted);
        ASSERT_EQ(in.shared().lights(), lights);
        const float after = *lights->output(1, 0);
        EXPECT_TRUE(c.plays(after)) << "before " << before << ", after " << after;
        EXPECT_FALSE(c.plays(before));
    }
}

// A variation's entry for a knob its module holds no value for is skipped in
// every variation: such a knob shows and plays its kind's default in each one,
// through loading, playing, switching variations and back, turning the knob in
// one variation and a rebuild.
TEST(EndToEnd, AKnobShowsTheValueThatPlaysInEveryVariation) {
    kel_test::TempDir dir;
    const std::filesystem::path file = dir.path() / "skipped.json";
    std::ofstream(file) << R"({"name": "Skipped", "modules": [
        {"kind": "custom/Constant", "id": 1, "area": "fx"},
        {"kind": "custom/Out2", "id": 257, "area": "fx"}],
      "cables": [{"from": 1, "from_port": 0, "to": 257, "to_port": 0},
                 {"from": 1, "from_port": 0, "to": 257, "to_port": 1}],
      "variations": [{"params": [[1, 0, 0.25]]}, {"params": [[1, 0, 0.5]]}],
      "active_variation": 0})";

    Instance in;
    PatchView v;
    ASSERT_NO_FATAL_FAILURE(load(in, v, file));
    ASSERT_EQ(v.patch->name, "Skipped");

    const std::uint32_t variation_id = kelplugin::param_descs()[kelplugin::p_variation].id;
    // Plays variation `n` (counting from 1) for a block; the value the knob
    // shows there and the constant's output.
    auto play = [&](int n) {
        in.params.set_plain(variation_id, n);
        in.block();
        in.block();
        v.tick(in.params, in.shared());
        // As each frame of the patch card does.
        v.shown_variation = v.variation_shown(in.params.plain(kelplugin::p_variation));
        EXPECT_EQ(v.shown_variation, static_cast<std::uint64_t>(n - 1));
        std::optional<float> shown = v.patch->param(v.shown_variation, 1, 0);
        std::shared_ptr<const rovivev::Lights> lights = in.shared().lights();
        std::optional<float> out = lights ? lights->output(1, 0) : std::nullopt;
        return std::pair(shown, out);
    };
    struct Step {
        int variation;
        float value; // shown and played
    };
    auto check = [&](std::span<const Step> steps, const char* when) {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(when) + ", variation " + std::to_string(s.variation));
            auto [shown, out] = play(s.variation);
            ASSERT_TRUE(shown);
            ASSERT_TRUE(out);
            EXPECT_EQ(*shown, *out);
            EXPECT_EQ(*out, s.value);
        }
    };
    const Step loaded_steps[] = {{1, 0.0f}, {2, 0.0f}, {1, 0.0f}};
    check(loaded_steps, "as loaded");

    // Turned on variation 2, the knob plays at once there, and only there.
    play(2);
    v.turn_knobs(std::vector<KnobTurn>{{0, 1, 0.75f}}, in.shared());
    v.end_knob_gesture(in.shared());
    const Step turned[] = {{2, 0.75f}, {1, 0.0f}, {2, 0.75f}};
    check(turned, "turned");

    // A rebuilt engine plays what the patch now holds.
    const std::shared_ptr<const rovivev::Lights> before = in.shared().lights();
    v.rebuild_wanted = true;
    ASSERT_TRUE(view_test::until([&] { v.tick(in.params, in.shared()); },
                                 [&] { return !v.rebuild && !v.rebuild_wanted; }));
    in.block();
    v.tick(in.params, in.shared());
    ASSERT_NE(in.shared().lights(), before);
    const Step rebuilt[] = {{1, 0.0f}, {2, 0.75f}, {1, 0.0f}};
    check(rebuilt, "rebuilt");
}
