#pragma once

// A Window of its own in a data folder of its own, with a recording gestures
// handle, drawn by the headless frame driver.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace kel_test {

// Keeps every gesture call and sets the parameter as a host would.
struct Recorder final : kelplugin::host::Gestures {
    kelplugin::KelParams* params = nullptr;
    std::vector<std::tuple<char, std::uint32_t, double>> calls;
    bool in_standalone = false;

    void begin(std::uint32_t id) override { calls.emplace_back('b', id, 0.0); }
    void set(std::uint32_t id, double v) override {
        calls.emplace_back('s', id, v);
        params->set_normalized(id, v);
    }
    void end(std::uint32_t id) override { calls.emplace_back('e', id, 0.0); }
    bool standalone() const override { return in_standalone; }
};

using Call = std::tuple<char, std::uint32_t, double>;

class PlayTest : public ::testing::Test {
protected:
    TempDir data;
    ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    std::shared_ptr<kelplugin::KelParams> params = std::make_shared<kelplugin::KelParams>();
    kelplugin::Shared& shared = *params->shared();
    Recorder gestures;
    kelvane_ui::testing::FrameDriver driver{{1200, 600}};
    kelplugin::editor::Window window;
    kelplugin::PatchInfo info;

    PlayTest() { gestures.params = params.get(); }

    // One driver step drawing `draw` on the middle layer.
    void step(std::vector<kelvane_ui::gui::Event> events,
              const std::function<void(kelvane_ui::gui::Ui&)>& draw) {
        driver.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) {
            kelvane_ui::gui::Ui ui = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
            draw(ui);
        });
    }
    // A drag from `from` by `by` in one move, released at the end.
    static std::vector<std::vector<kelvane_ui::gui::Event>> drag(kelvane_ui::gui::Vec2 from,
                                                                 kelvane_ui::gui::Vec2 by) {
        using kelvane_ui::testing::FrameDriver;
        const kelvane_ui::gui::Vec2 to = from + by;
        return {{FrameDriver::move(from)},
                {FrameDriver::press(from)},
                {FrameDriver::move(from + by * 0.5f)},
                {FrameDriver::move(to)},
                {FrameDriver::release(to)}};
    }
    void run(const std::vector<std::vector<kelvane_ui::gui::Event>>& script,
             const std::function<void(kelvane_ui::gui::Ui&)>& draw) {
        for (const auto& events : script)
            step(events, draw);
    }
    double normalized(std::size_t index, double plain) const {
        return kelplugin::param_descs()[index].normalize(plain);
    }
};

} // namespace kel_test
