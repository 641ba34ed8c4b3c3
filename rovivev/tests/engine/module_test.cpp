/*
 * Covers the small parts around a module: the queue for its MIDI messages, the box that owns or
 * shares it, and the values a new Context starts with. The heap checks matter because queueing and
 * swapping modules must be possible without allocation.
 */
#include "rovivev/module.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace rovivev;

namespace {

// Has no members, so one instance can serve any number of boxes.
class Empty : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context&) override {
        out[0] = -in[0];
    }
};

} // namespace

TEST(Outbox, KeepsFourMessagesPerSample) {
    module::Outbox box;
    const std::uint8_t msgs[5][3] = {
        {0x90, 1, 1}, {0x90, 2, 1}, {0x90, 3, 1}, {0x90, 4, 1}, {0x90, 5, 1}};
    int queued = 0;
    for (const auto& m : msgs)
        queued += box.push(m) ? 1 : 0;
    // The fifth push reports false and leaves the first four in place.
    EXPECT_EQ(queued, 4);
    std::vector<std::vector<std::uint8_t>> got;
    // While got has no capacity the callback stores nothing, so the check measures drain alone. It
    // also empties the box for the next round of pushes.
    EXPECT_NO_HEAP(box.drain([&](std::span<const std::uint8_t> m) {
        if (got.capacity() > got.size())
            got.emplace_back(m.begin(), m.end());
    }));
    got.reserve(8);
    for (const auto& m : msgs)
        box.push(m);
    box.drain([&](std::span<const std::uint8_t> m) { got.emplace_back(m.begin(), m.end()); });
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3][1], 4);
    EXPECT_EQ(box.count, 0);

    // Longer messages are cut to three bytes; short ones keep their length.
    const std::uint8_t program[] = {0xC0, 7};
    const std::uint8_t longer[] = {0xB0, 1, 2, 3, 4};
    box.push(program);
    box.push(longer);
    got.clear();
    box.drain([&](std::span<const std::uint8_t> m) { got.emplace_back(m.begin(), m.end()); });
    EXPECT_EQ(got[0], (std::vector<std::uint8_t>{0xC0, 7}));
    EXPECT_EQ(got[1], (std::vector<std::uint8_t>{0xB0, 1, 2}));
}

TEST(Sent, MessageReadsAtMostThreeBytes) {
    // A len of 7 exceeds the three stored bytes, so message() has to limit its span or it would
    // read past the array.
    module::Sent s{.time = 3, .len = 7, .bytes = {1, 2, 3}};
    EXPECT_EQ(s.message().size(), 3u);
    s.len = 2;
    EXPECT_EQ(s.message().size(), 2u);
}

TEST(ModuleBox, StatelessModulesAreSharedWithoutAllocation) {
    module::Box a, b;
    EXPECT_NO_HEAP(a = module::stateless<Empty>());
    EXPECT_NO_HEAP(b = module::stateless<Empty>());
    // Both boxes hold the same instance, which is why resetting a must leave b usable for the tick
    // below.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NO_HEAP(a.reset()); // dropping a shared instance frees nothing
    float in = 2.0f, out = 0.0f;
    b->tick({&in, 1}, {&out, 1}, Context(48000.0f));
    EXPECT_EQ(out, -2.0f);
    // The defaults of the optional operations.
    EXPECT_FALSE(b->set_file("x").has_value());
    EXPECT_FALSE(b->sends_midi());
    EXPECT_EQ(b->role(), 0);
    EXPECT_EQ(b->view(), 0u);
}

TEST(Context, NewGraphValues) {
    Context c(44100.0f);
    EXPECT_EQ(c.rate, 44100.0f);
    EXPECT_FLOAT_EQ(c.dt, 1.0f / 44100.0f);
    EXPECT_EQ(c.tempo, 120.0);
    EXPECT_TRUE(c.running);
    EXPECT_EQ(c.note, 64.0f);
    EXPECT_EQ(c.last_key.note, 64.0f);
    EXPECT_EQ(c.level, 1.0f);
    EXPECT_EQ(c.voices, 1);
}
