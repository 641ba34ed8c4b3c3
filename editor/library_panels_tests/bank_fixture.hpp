#pragma once

// The library bank's panel in a headless frame loop, against the fake library
// service, with a data folder of its own.

#include "kel_testing/wait.hpp"
#include "kelplugin/editor/library_bank.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace bank_test {

namespace gui = kelvane_ui::gui;
namespace bank = kelplugin::editor::library_bank;
using kelvane_ui::testing::FrameDriver;
using library_test::Service;

// A search answer of patches named by the texts, out of `total`.
inline std::string results(std::initializer_list<std::string_view> names, std::uint64_t total) {
    std::string items;
    int n = 0;
    for (std::string_view name : names) {
        if (!items.empty())
            items += ",";
        items += R"({"id":"a)" + std::to_string(++n) + R"(","kind":"patch","name":")" +
                 std::string(name) + R"(","author":{"id":"u1","artist":"Ann"},"downloads":1,)" +
                 R"("rating":{"average":4.5,"count":12},"latest_version":2,"page":"/p"})";
    }
    return R"({"items":[)" + items + R"(],"total":)" + std::to_string(total) + "}";
}

class BankTest : public testing::Test {
protected:
    BankTest()
        : data_env("KELVANE_DATA_DIR", dir.path().string()),
          library_env("KELVANE_LIBRARY_URL", service.base()) {}

    // One frame: the results are taken, then the panel drawn.
    void frame(std::vector<gui::Event> events = {}) {
        driver.step(std::move(events), [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            if (auto o = b.poll())
                outcomes.push_back(*o);
            if (auto o = b.show(ui, bar, body, search, submitted))
                outcomes.push_back(*o);
            submitted = false;
        });
    }
    // Frames until no job runs (or the shared deadline has passed).
    void settle() {
        frame();
        EXPECT_TRUE(kel_testing::wait_until(
            [&] {
                return !b.search_job.pending() && !b.item_job.pending() && !b.work_job.pending() &&
                       !b.latest_job.pending();
            },
            [&] { frame(); }))
            << "a job of the bank still runs";
    }
    // Runs frames for a stretch of the input clock.
    void wait(double seconds) {
        const double until = driver.time + seconds;
        while (driver.time < until)
            frame();
    }
    // The centre of row i of the list.
    gui::Vec2 row(std::size_t i) const {
        return {body.left() + 60, body.top() + 4 + 40 * static_cast<float>(i) + 20};
    }
    kelplugin::library::Places places() const { return *kelplugin::library::Places::current(); }

    kel_test::TempDir dir;
    Service service;
    kel_test::ScopedEnv data_env;
    kel_test::ScopedEnv library_env;
    FrameDriver driver{{900, 600}};
    bank::LibraryBank b;
    std::string search;
    bool submitted = false;
    std::vector<bank::Outcome> outcomes;
    const gui::Rect bar{{10, 10}, {890, 38}};
    const gui::Rect body{{10, 42}, {890, 590}};
};

} // namespace bank_test
