// The engine's block scope: the hooks added are entered in their order and
// left in the reverse one, scopes nest, and every tick of a block runs inside
// one on whichever thread renders it, with the voices rendered side by side
// or not.

#include "rovivev/block_scope.hpp"
#include "synth/patches.hpp"
#include "synth/recorder.hpp"
#include "synth/side_by_side.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

// The hooks stay added for the rest of the process: they only count, and
// write down what they do on a thread that asks for it.
thread_local int DEPTH = 0;
thread_local std::string* LOG = nullptr;

template <char Name> void enter() noexcept {
    ++DEPTH;
    if (LOG)
        *LOG += std::string("+") + Name;
}
template <char Name> void leave() noexcept {
    if (LOG)
        *LOG += std::string("-") + Name;
    --DEPTH;
}

void add_counting_hooks() {
    ASSERT_TRUE(BlockScope::add_hooks(enter<'a'>, leave<'a'>));
    ASSERT_TRUE(BlockScope::add_hooks(enter<'b'>, leave<'b'>));
}

TEST(BlockScope, HooksAreEnteredInOrderLeftInReverseAndNest) {
    add_counting_hooks();
    add_counting_hooks(); // added once only
    std::string log;
    LOG = &log;
    {
        const BlockScope outer;
        EXPECT_EQ(DEPTH, 2);
        {
            const BlockScope inner;
            EXPECT_EQ(DEPTH, 4);
        }
        EXPECT_EQ(DEPTH, 2);
    }
    LOG = nullptr;
    EXPECT_EQ(DEPTH, 0);
    EXPECT_EQ(log, "+a+b+a+b-b-a-b-a");
}

// A module of one output that notes each tick that finds its thread outside
// a scope, and the threads that ticked it.
std::atomic<int> OUTSIDE{0};
std::atomic<int> OTHER_THREADS{0};
std::thread::id CALLER;

class Inside : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float>, std::span<float> out, const Context&) override {
        if (DEPTH <= 0)
            OUTSIDE.fetch_add(1, std::memory_order_relaxed);
        if (std::this_thread::get_id() != CALLER)
            OTHER_THREADS.fetch_add(1, std::memory_order_relaxed);
        out[0] = 0.0f;
    }
};

class InsideFactory : public external::Factory {
public:
    explicit InsideFactory(const spec::Spec& spec) : spec_(spec) {}
    const spec::Spec& spec() const override { return spec_; }
    module::Box create(const Context&) const override { return module::make<Inside>(); }

private:
    const spec::Spec& spec_;
};

TEST(BlockScope, EveryTickOfABlockIsInsideOneOnTheThreadThatRendersIt) {
    add_counting_hooks();
    Registered inside(std::make_shared<InsideFactory>(FixtureSpec("test/Inside", 0, 1).keep()));
    Kind out{FixtureSpec("test/InsideOut", 2, 0), {.role = module::output}};
    PatchText t;
    t.module(1, "test/Inside")
        .module(2, "test/InsideOut")
        .cable(1, 0, 2, 0)
        .module(3, "test/Inside", {}, patch::Area::fx)
        .module(4, "test/InsideOut", {}, patch::Area::fx)
        .cable(3, 0, 4, 0)
        .voices(patch::VoiceMode::poly, 4);
    Synth s = build(t.p);
    SideBySide pool(2);
    CALLER = std::this_thread::get_id();
    Outputs o(512);
    for (Workers* workers : {static_cast<Workers*>(nullptr), static_cast<Workers*>(&pool)}) {
        OUTSIDE = 0;
        OTHER_THREADS = 0;
        for (int block = 0; block < 50; ++block)
            o.render(s, 512, workers);
        EXPECT_EQ(OUTSIDE.load(), 0) << (workers ? "side by side" : "on the caller");
        EXPECT_EQ(DEPTH, 0);
        if (!workers) {
            EXPECT_EQ(OTHER_THREADS.load(), 0);
        }
    }
}

} // namespace
