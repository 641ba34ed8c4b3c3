#pragma once

// An editor built by create() in a data folder of its own, driven frame by
// frame without a window, or drawn off screen; the host context records
// gestures and resizes.

#include "../role_ink.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kel_testing/wait.hpp"
#include "kelplugin/editor/create.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <vector>

namespace kel_test {

struct FakeHost : kelplugin::HostContext {
    std::shared_ptr<kelplugin::KelParams> p;
    std::vector<std::tuple<char, std::uint32_t, double>> calls;
    std::vector<kelplugin::WindowSize> resizes;

    void begin(std::uint32_t id) override { calls.emplace_back('b', id, 0.0); }
    void set(std::uint32_t id, double v) override {
        calls.emplace_back('s', id, v);
        p->set_normalized(id, v);
    }
    void end(std::uint32_t id) override { calls.emplace_back('e', id, 0.0); }
    bool standalone() const override { return false; }
    double normalized(std::uint32_t id) const override { return p->get_normalized(id).value_or(0); }
    bool request_resize(std::uint32_t w, std::uint32_t h) override {
        resizes.push_back({w, h});
        return true;
    }
    kelplugin::KelParams& params() const override { return *p; }
};

class EditorTest : public ::testing::Test {
protected:
    TempDir data;
    ScopedEnv data_env{"KELVANE_DATA_DIR", data.path().string()};
    std::shared_ptr<kelplugin::KelParams> params = std::make_shared<kelplugin::KelParams>();
    kelplugin::Shared& shared = *params->shared();
    FakeHost host;
    kelvane_ui::testing::FrameDriver driver{{1200, 600}};
    std::shared_ptr<kelplugin::editor::Window> window;

    // Settings for the editor to read; the update check stays off.
    void write_settings(const std::string& fields = {}) {
        std::ofstream(data.path() / "settings.json")
            << "{\"no_update_check\": true" << (fields.empty() ? "" : ", ") << fields << "}";
    }
    void make() {
        if (!std::filesystem::exists(data.path() / "settings.json"))
            write_settings();
        host.p = params;
        window = kelplugin::editor::create(params).ui;
    }
    void step(std::vector<kelvane_ui::gui::Event> events = {}) {
        driver.step(std::move(events), [&](kelvane_ui::gui::Context& ctx) { frame(ctx); });
    }
    // The window's last frame.
    void end() {
        driver.end([&](kelvane_ui::gui::Context& ctx) { frame(ctx); });
    }
    void frame(kelvane_ui::gui::Context& ctx) {
        kelvane_ui::gui::Ui root = ctx.layer_ui(kelvane_ui::gui::Layer::middle);
        window->ui(root, host);
    }
    // Frames until `done` holds, for work the editor hands to another thread;
    // false once the shared deadline has passed.
    template <class Done> bool frames_until(Done&& done) {
        return kel_testing::wait_until(std::forward<Done>(done), [&] { step(); });
    }
    // The editor drawn off screen in a window of `size` (three frames, so that
    // what sizes itself from the frame before has settled).
    kelvane_ui::snapshot::Picture picture(kelvane_ui::gui::Vec2 size) {
        kelvane_ui::snapshot::Snapshot snap(size.x, size.y, 1);
        kelvane_ui::snapshot::Picture p;
        for (int pass = 0; pass < 3; ++pass)
            p = snap.run({}, [&](kelvane_ui::gui::Ui& ui) { window->ui(ui, host); });
        return p;
    }
    // What it draws in one colour role.
    role_ink::Ink ink(kelvane_ui::theme::Role role, kelvane_ui::gui::Vec2 size) {
        return role_ink::of(
            role, [&] { return picture(size); }, &window->look);
    }
    kelplugin::settings::Settings saved() {
        return kelplugin::settings::Settings::read(data.path() / "settings.json");
    }
};

} // namespace kel_test
