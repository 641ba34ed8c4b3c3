/*
 * Checks how the host reaches a module instance through its view number, and how it bounds what
 * the module hands back. The view leads to a slot with a lock: drawing skips a busy slot,
 * with_view can wait for it, and freeing the module marks the slot as gone. The fixture's switches
 * set the answers, and its counters show whether the library was called after a free. The tests of
 * kinds cover what is read without a playing module: panel, art, pictures and faces.
 */
#include "support.hpp"

#include "native_host/module.hpp"
#include "native_host/native.hpp"
#include "native_host/views.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace native_host {
namespace {

// Members are destroyed from last to first, so the module goes before the kind and the library it
// came from.
struct Viewed {
    native_test::Fixture fixture;
    std::shared_ptr<Native> kind;
    rovivev::module::Box module;
    std::uint64_t view = 0;

    Viewed() {
        kind = native_of(fixture.library, std::nullopt, false).value();
        module = kind->create(rovivev::Context(48000.0f));
        view = module->view();
    }
};

TEST(Views, UnknownViewsAnswerNothing) {
    // Zero and a number far above those handed out both find no slot.
    for (std::uint64_t view : {std::uint64_t{0}, std::uint64_t{1} << 60}) {
        EXPECT_FALSE(takes_keys(view));
        EXPECT_FALSE(takes_pointer(view));
        EXPECT_FALSE(is_busy(view));
        EXPECT_FALSE(draw(view));
    }
}

TEST(Views, DrawCopiesListsOfAcceptedLength) {
    Viewed v;
    EXPECT_TRUE(takes_keys(v.view));
    EXPECT_TRUE(takes_pointer(v.view));
    // The bounds from both sides: an empty list is refused, 4194304 floats are taken, one more is
    // refused. The last case shows that a refusal doesn't spoil the next draw.
    for (auto [count, taken] : {std::pair{0u, false}, std::pair{4194304u, true},
                                std::pair{4194305u, false}, std::pair{4u, true}}) {
        v.fixture.config().draw_count = count;
        auto list = draw(v.view);
        ASSERT_EQ(list.has_value(), taken) << count;
        if (list) {
            EXPECT_EQ(list->size(), count);
            EXPECT_EQ(list->front(), 7.0f);
        }
    }
}

TEST(Views, BusySlotsAreSkippedAndFreedOnesLeftAlone) {
    Viewed v;
    std::shared_ptr<Slot> slot = VIEWS.find(v.view);
    ASSERT_TRUE(slot);
    {
        std::lock_guard held(slot->lock);
        // Both start as the opposite of what is expected, so the checks fail if the thread doesn't
        // set them.
        std::atomic<bool> busy{false}, drawn{true};
        // Asks from a second thread, as an editor would while this one holds the lock.
        std::thread([&] {
            busy = is_busy(v.view);
            drawn = draw(v.view).has_value();
        }).join();
        EXPECT_TRUE(busy);
        EXPECT_FALSE(drawn);
    }
    EXPECT_FALSE(is_busy(v.view));

    // The engine frees the instance while the editor still holds the slot.
    v.module.reset();
    // The shared pointer keeps the slot itself alive after the free, so the flag can still be
    // read; holders must check it before they touch the instance.
    EXPECT_TRUE(slot->gone);
    EXPECT_FALSE(draw(v.view));
    // Waiting doesn't help once the instance is gone: the callback isn't run and the result is
    // false.
    EXPECT_FALSE(with_view(v.view, Wait::yes, [](const Instance&) {}));
    EXPECT_EQ(v.fixture.calls_after_free(), 0);
}

TEST(Views, InstanceOperations) {
    Viewed v;
    // The result is true when the callback ran, so a missed view can't pass with its checks
    // skipped.
    ASSERT_TRUE(with_view(v.view, Wait::yes, [&](const Instance& i) {
        void* h = i.handle();
        EXPECT_EQ(i.param_count(), 3u);
        EXPECT_EQ(i.param(0), 1.0f);
        EXPECT_EQ(i.param(1), std::nullopt); // NaN
        EXPECT_EQ(i.param(2), 0.0f);
        EXPECT_EQ(i.param(3), std::nullopt);
        // The parameter that reads as NaN still has its place, so positions in the list match
        // parameter numbers.
        EXPECT_EQ(i.params().size(), 3u);
        i.set_param(0, 1.5f);
        EXPECT_EQ(i.param(0), 1.5f);

        EXPECT_EQ(i.state(), std::nullopt);
        // The explicit length keeps the zero byte in the text. The module takes C strings, which
        // would end there, so such a state is dropped whole and not cut to x.
        i.set_state(std::string_view("x\0y", 3));
        EXPECT_EQ(i.state(), std::nullopt);
        i.set_state("abc");
        EXPECT_EQ(i.state(), "abc");

        const float inf = std::numeric_limits<float>::infinity();
        // Infinity and NaN reach the module as 0, while the finite 1 and 2 pass unchanged.
        EXPECT_FALSE(i.pointer(PointerEvent::move(1, 2, inf, std::nanf(""))));
        EXPECT_EQ(v.fixture.last_event(h, 0), KELVANE_POINTER_MOVE);
        EXPECT_EQ(v.fixture.last_real(h, 0), 1.0f);
        EXPECT_EQ(v.fixture.last_real(h, 1), 2.0f);
        EXPECT_EQ(v.fixture.last_real(h, 2), 0.0f);
        EXPECT_EQ(v.fixture.last_real(h, 3), 0.0f);
        EXPECT_TRUE(i.pointer_asking(PointerEvent::down(0, KELVANE_MOD_SHIFT, 3, 4)));
        // The asking flag travels in the same word as the modifier keys.
        EXPECT_EQ(v.fixture.last_event(h, 2), KELVANE_ASKING | KELVANE_MOD_SHIFT);
        EXPECT_TRUE(i.key_asking(KeyEvent::text(U'é')));
        EXPECT_EQ(v.fixture.last_event(h, 0), KELVANE_KEY_TEXT);
        // The character goes as its code point: é is U+00E9, which is 233.
        EXPECT_EQ(v.fixture.last_event(h, 1), 233u);
        EXPECT_EQ(v.fixture.last_event(h, 2), 0x10000u);
        EXPECT_TRUE(i.turns_knobs());

        v.fixture.config().menu = R"([{"kind": "item", "text": "Reverse", "id": 3}])";
        auto menu = i.menu();
        ASSERT_EQ(menu.size(), 1u);
        i.choose(menu[0].id, 0.0f);
        // Word 6 is the chosen item's id, the 3 from the menu text.
        EXPECT_EQ(v.fixture.last_event(h, 6), 3u);
        v.fixture.config().menu = nullptr;
        EXPECT_TRUE(i.menu().empty());
    }));
}

// Where the library offers no entry point the host answers with an empty value or false.
TEST(Views, MinimalKindsAnswerNeutrally) {
    native_test::Fixture f("fixture_minimal");
    void* h = f.library->new_instance(48000.0f);
    const Face face(f.library, h, 3);
    EXPECT_EQ(face.param(0), std::nullopt);
    EXPECT_EQ(face.state(), std::nullopt);
    EXPECT_TRUE(face.menu().empty());
    EXPECT_FALSE(face.pointer(PointerEvent::down(0, 0, 1, 1)));
    EXPECT_FALSE(face.key_asking(KeyEvent::press(KELVANE_KEY_A, 0)));
    EXPECT_FALSE(face.turns_knobs());
    EXPECT_EQ(face.panel_text(), std::nullopt);
}

TEST(Kinds, PanelIsReadOnceThroughATemporaryInstance) {
    native_test::Fixture f;
    auto kind = native_of(f.library, std::nullopt, false).value();
    // Counted after the kind is made, so the differences below come from panel() alone.
    const long news = f.news(), frees = f.frees();
    EXPECT_EQ(kind->panel(), nullptr);
    EXPECT_EQ(f.news(), news + 1);
    EXPECT_EQ(f.frees(), frees + 1);
    f.config().panel = R"({"width": 120, "height": 200})";
    // No panel is an answer too and is remembered, although the library would now give one.
    EXPECT_EQ(kind->panel(), nullptr); // kept for good

    // The memory belongs to the kind object, so a second kind of the same library reads afresh.
    auto other = native_of(f.library, std::nullopt, false).value();
    auto panel = other->panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width, 120.0f);
}

TEST(Kinds, ArtAndPicturesWithinTheirBounds) {
    native_test::Fixture f;
    auto kind = native_of(f.library, std::nullopt, false).value();
    // The largest art taken is 16 MiB, 16777216 bytes; one byte more, or none at all, counts as no
    // art.
    for (auto [size, taken] :
         {std::pair{0u, false}, std::pair{16777216u, true}, std::pair{16777217u, false}}) {
        f.config().art_size = size;
        auto art = kind->art();
        ASSERT_EQ(art.has_value(), taken) << size;
        if (art) {
            EXPECT_EQ(art->size(), size);
        }
    }
    f.config().pictures = 300;
    // The library offers 300, and the host stops at 256.
    EXPECT_EQ(kind->pictures().size(), 256u);
    f.config().empty_picture = 2;
    // The list ends at the first empty picture: with number 2 empty, 0 and 1 remain.
    EXPECT_EQ(kind->pictures().size(), 2u);
}

TEST(Kinds, FacesForKindsWithSomethingToShow) {
    native_test::Fixture f("fixture_face");
    const std::string_view k = "native/Test/Face";
    auto kind = native_of(f.library, std::nullopt, false).value();
    rovivev::external::add(kind);
    // Not in the host's lists: no native of this kind.
    EXPECT_FALSE(face(k, 48000.0f));

    kelvane_built_in_table t = native_test::table_of(*f.library);
    // State is what gives this kind a face, so both entry points are set in the table.
    t.get_state = f.library->get_state;
    t.set_state = f.library->set_state;
    ASSERT_TRUE(add_built_in(t));
    const long frees = f.frees();
    {
        auto made = face(k, 48000.0f);
        ASSERT_TRUE(made);
        made->set_state("s");
        EXPECT_EQ(made->state(), "s");
    }
    // The face owns its instance and frees it at the end of the block.
    EXPECT_EQ(f.frees(), frees + 1);

    // Only a draw entry point: no face, and no instance made for it.
    native_test::Fixture other("fixture_deaf");
    // Starts from the first table and swaps in the other library's spec and draw; the state
    // functions must be cleared, or they would earn it a face.
    kelvane_built_in_table d = t;
    d.spec = other.library->spec;
    d.get_state = nullptr;
    d.set_state = nullptr;
    d.draw = other.library->draw;
    ASSERT_TRUE(add_built_in(d));
    const long news = other.news();
    EXPECT_FALSE(face("native/Test/Deaf", 48000.0f));
    EXPECT_EQ(other.news(), news);
}

// The editor draws, sends pointer events and reads knobs through the view
// while the audio thread ticks, until the builder frees the engine.
TEST(Views, EditorAudioAndBuilderThreadsTogether) {
    native_test::Fixture f;
    auto kind = native_of(f.library, std::nullopt, false).value();
    for (int round = 0; round < 20; ++round) {
        auto module = kind->create(rovivev::Context(48000.0f));
        const std::uint64_t view = module->view();
        // A plain pointer for the audio thread, since the box itself is later emptied by the
        // builder.
        rovivev::module::Module* playing = module.get();
        std::atomic<bool> stop{false};
        std::thread editor([&] {
            while (!stop.load()) {
                draw(view);
                with_view(view, Wait::yes, [](const Instance& i) {
                    i.pointer_asking(PointerEvent::down(0, 0, 1, 1));
                    i.params();
                });
                is_busy(view);
            }
        });
        std::thread audio([&, playing] {
            rovivev::Context ctx(48000.0f);
            const float in[5] = {};
            float out[2] = {};
            for (int i = 0; i < 2000; ++i)
                playing->tick(in, out, ctx);
        });
        // Ticks take no part in the slot's lock here, so the audio thread must end before the
        // module is freed. The editor keeps running through the free, which is the race under
        // test.
        audio.join();
        std::thread builder([&] { module.reset(); });
        builder.join();
        // Draws with a view whose module is gone, alongside the editor's own calls.
        for (int i = 0; i < 50; ++i)
            draw(view);
        stop = true;
        editor.join();
    }
    // Counted over all twenty rounds, since the library stays open throughout.
    EXPECT_EQ(f.calls_after_free(), 0);
}

} // namespace
} // namespace native_host
