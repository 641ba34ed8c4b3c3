// The editor's context in the standalone program and the window handler.
#include "kelplugin/standalone/context.hpp"

#include "kelplugin/modules.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kelplugin::standalone;

// Window and editor calls are listed apart, so a test can tell a size sent to both from one sent
// to the editor alone.
struct Port final : WindowPort {
    std::vector<Size> window, editor;
    void resize_window(std::uint32_t w, std::uint32_t h) override { window.push_back({w, h}); }
    void resize_editor(std::uint32_t w, std::uint32_t h) override { editor.push_back({w, h}); }
};

TEST(Context, AnswersFromTheParameterSetAndKeepsTheLatestSizeRequest) {
    auto params = std::make_shared<kelplugin::KelParams>();
    // The cell holds one request in 64 bits, the width in the upper half and the height in the
    // lower. Zero means that nothing is asked.
    auto cell = std::make_shared<SizeCell>(0);
    auto ctx = context(params, nullptr, cell);
    ctx->set(5, 0.5);
    EXPECT_DOUBLE_EQ(ctx->normalized(5), 0.5);
    EXPECT_DOUBLE_EQ(ctx->normalized(5), *params->get_normalized(5));
    // An id without a parameter reads as 0.0.
    EXPECT_EQ(ctx->normalized(999), 0.0);
    EXPECT_EQ(ctx->standalone(), kelplugin::STANDALONE.load());
    EXPECT_FALSE(ctx->transport());

    // A size with a zero side is refused and must leave the cell as it was.
    EXPECT_FALSE(ctx->request_resize(0, 800));
    EXPECT_EQ(cell->load(), 0u);
    EXPECT_TRUE(ctx->request_resize(1300, 700));
    EXPECT_TRUE(ctx->request_resize(1400, 800));
    // The second request has replaced the first: only 1400 by 800 is left for the next frame.
    EXPECT_EQ(cell->load(), (std::uint64_t{1400} << 32) | 800);

    Port port;
    AppWindow w(port, cell, {1200, 600});
    // A frame takes the request out of the cell and resizes the window and the editor to it.
    w.frame();
    EXPECT_EQ(port.window, (std::vector<Size>{{1400, 800}}));
    EXPECT_EQ(port.editor, (std::vector<Size>{{1400, 800}}));
    EXPECT_EQ(cell->load(), 0u);
    w.frame();                      // nothing asked
    ctx->request_resize(1400, 800); // the current size again
    w.frame();
    EXPECT_EQ(port.window.size(), 1u);
}

// A size asked for from a loaded state is what the window can show, for the
// window and the editor alike; the window's own resizes are taken as they come.
TEST(AppWindow, AskedSizesAreFittedByTheWindow) {
    struct Screen final : WindowPort {
        std::vector<Size> window, editor;
        // Each side is limited by itself, so 65535 by 65535 becomes 1920 by 1200.
        Size fit(Size asked) const override {
            return {std::min(asked.width, 1920u), std::min(asked.height, 1200u)};
        }
        void resize_window(std::uint32_t w, std::uint32_t h) override { window.push_back({w, h}); }
        void resize_editor(std::uint32_t w, std::uint32_t h) override { editor.push_back({w, h}); }
    } port;
    auto cell = std::make_shared<SizeCell>(0);
    auto ctx = context(std::make_shared<kelplugin::KelParams>(), nullptr, cell);
    AppWindow w(port, cell, {1200, 600});
    ctx->request_resize(65535, 65535);
    w.frame();
    EXPECT_EQ(port.window, (std::vector<Size>{{1920, 1200}}));
    EXPECT_EQ(port.editor, (std::vector<Size>{{1920, 1200}}));
    // The request is compared with the current size after fitting. It comes to 1920 by 1200 again,
    // so nothing is resized.
    ctx->request_resize(0xffffffffu, 0xffffffffu); // the same once fitted
    w.frame();
    EXPECT_EQ(port.window.size(), 1u);
    // This size is larger than fit would allow, yet the editor gets it unchanged, because the
    // window already has it.
    w.resized(2400.0, 1300.0);
    EXPECT_EQ(port.editor.back(), (Size{2400, 1300}));
    EXPECT_EQ(port.window.size(), 1u);
}

TEST(AppWindow, ResizeEventsRoundAndSkipEmptyOrUnchangedSizes) {
    Port port;
    auto cell = std::make_shared<SizeCell>(0);
    AppWindow w(port, cell, {1200, 600});
    // 1399.6 by 800.4 rounds to 1400 by 800, so the next event is no change. The zero width is
    // skipped, and in the last event the halves round up, to 1201 by 600.
    w.resized(1399.6, 800.4);
    w.resized(1400.0, 800.0);
    w.resized(0.0, 700.0);
    w.resized(1200.5, 599.5);
    EXPECT_EQ(port.editor, (std::vector<Size>{{1400, 800}, {1201, 600}}));
    EXPECT_TRUE(port.window.empty()); // the window made these itself
    EXPECT_EQ(w.current(), (Size{1201, 600}));
}

TEST(Context, TransportFromTheRecord) {
    auto record = std::make_shared<TransportRecord>();
    // The tempo is kept in thousandths and the position in millionths of a beat. Two beats at 120
    // a minute last 1.0 second, which is 48000 samples at this rate.
    record->tempo = 120000;
    record->position = 2000000;
    record->rate = 48000;
    auto ctx =
        context(std::make_shared<kelplugin::KelParams>(), record, std::make_shared<SizeCell>(0));
    const TransportAnswer want{120.0, 2.0, 1.0, 48000, 4, 4, false};
    EXPECT_EQ(ctx->transport(), want);
    // At tempo 0 beats can't be turned into time, so seconds and samples are 0 instead of the
    // result of a division by zero.
    record->tempo = 0;
    EXPECT_EQ(ctx->transport()->samples, 0);
    EXPECT_EQ(ctx->transport()->seconds, 0.0);
}

} // namespace
