/*
 * Checks how a published look reaches the windows. apply() stores one chosen look for the process
 * and raises generation(); each WindowLook, and each thread outside any window, has its own
 * current() look, which takes over the chosen one when sync() is called. A WindowLook::Scope
 * selects the window that these calls refer to on its thread. Since the chosen look outlives a
 * test, the tests compare against the state they find or call sync() first.
 */
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kelvane_ui::theme {
namespace {

// Copies base with a new name and window colour. The other roles stay as they are, which lets a
// test see which base a look came from.
Theme named(const Theme& base, std::string name, Bits window) {
    Theme t = base;
    t.name = std::move(name);
    t[Role::window] = window;
    return t;
}

// ctest runs each test in a process of its own, so this one sees the process
// as it starts; run in one process after other tests it has nothing to check.
TEST(Chosen, BeforeAnyPublicationEveryThreadKeepsMatrix) {
    if (generation() != 0)
        GTEST_SKIP() << "a look was already published in this process";
    // Run on this thread, on a new thread and inside a window, which have separate current looks.
    // The second sync() shows that the first did not change anything either.
    auto check = [] {
        EXPECT_FALSE(sync());
        EXPECT_FALSE(sync());
        EXPECT_EQ(color(Role::window), (Color32{0x17, 0x17, 0x17, 0xff}));
        EXPECT_EQ(current(), Theme::matrix());
        EXPECT_EQ(chosen(), Theme::matrix());
        EXPECT_EQ(chosen().name, "Matrix");
        EXPECT_FALSE(chosen().background.has_value());
    };
    check();
    std::thread other(check);
    other.join();
    WindowLook window;
    WindowLook::Scope scope(window);
    check();
}

TEST(Chosen, ApplyPublishesACopyAndRaisesTheGeneration) {
    // Compared relatively, as earlier tests in the same process may have published.
    std::uint64_t before = generation();
    Theme t = named(Theme::built_in()[2], "Mine", 0x01020304u);
    t.background = Background{.image = "x.png", .opacity = 0.25f};
    apply(t);
    EXPECT_EQ(generation(), before + 1);
    // The chosen look must not share state with the caller's theme.
    t.name = "changed afterwards";
    EXPECT_EQ(chosen().name, "Mine");
    EXPECT_EQ(chosen().background->opacity, 0.25f);
    EXPECT_EQ(chosen()[Role::window], 0x01020304u);
}

TEST(Chosen, TwoPublicationsBeforeAFrameAreSeenOnce) {
    WindowLook window;
    WindowLook::Scope scope(window);
    sync(); // takes whatever earlier tests published
    apply(named(Theme::built_in()[1], "First", 0x111111ffu));
    apply(named(Theme::built_in()[2], "Second", 0x222222ffu));
    // sync() reports whether there is something newer, not how much: the two publications give one
    // true, and the first look is skipped.
    EXPECT_TRUE(sync());
    EXPECT_FALSE(sync());
    EXPECT_EQ(current().name, "Second");
    EXPECT_EQ(color(Role::window), (Color32{0x22, 0x22, 0x22, 0xff}));
    // A role that named() leaves alone; it shows that the whole second theme arrived, not just its
    // window colour.
    EXPECT_EQ(color(Role::accent), gui_color(Theme::built_in()[2][Role::accent]));
}

TEST(Chosen, SyncDoesNotTouchTheLookUntilThePublication) {
    WindowLook window;
    WindowLook::Scope scope(window);
    sync();
    Theme mine = named(Theme::matrix(), "Local", 0x333333ffu);
    // Changes this window alone and is not a publication, so sync() has nothing to take and leaves
    // the local look in place until the next apply().
    apply_here(mine);
    EXPECT_FALSE(sync());
    EXPECT_EQ(current(), mine);
    apply(Theme::built_in()[1]);
    EXPECT_TRUE(sync());
    EXPECT_EQ(current(), Theme::built_in()[1]);
}

TEST(Chosen, TwoWindowsOnOneThreadEachSeeTheChange) {
    WindowLook first;
    WindowLook second;
    // Both windows are up to date to begin with.
    {
        WindowLook::Scope s(first);
        sync();
    }
    {
        WindowLook::Scope s(second);
        sync();
    }
    apply(named(Theme::built_in()[1], "One", 0x010101ffu));
    apply(named(Theme::built_in()[2], "Two", 0x020202ffu));
    // Frames of the two windows, one after the other on this thread.
    for (int frame = 0; frame < 3; ++frame) {
        for (WindowLook* w : {&first, &second}) {
            WindowLook::Scope s(*w);
            // Each window remembers for itself what it has seen. If that were kept per thread, the
            // first window's sync() would use up the change and the second would get false in
            // frame 0.
            EXPECT_EQ(sync(), frame == 0) << "frame " << frame;
            EXPECT_EQ(current().name, "Two");
            EXPECT_EQ(color(Role::window), (Color32{2, 2, 2, 0xff}));
        }
    }
    // The thread's own look outside any window is a third state.
    WindowLook::Scope s(first);
    {
        WindowLook inner;
        WindowLook::Scope nested(inner);
        EXPECT_EQ(current().name, "Matrix");
    }
    // The end of the inner scope brings the outer window back with its look intact.
    EXPECT_EQ(current().name, "Two");
}

TEST(Chosen, ANewWindowTakesTheChosenLookOnItsFirstSync) {
    apply(named(Theme::built_in()[1], "Late", 0x0a0a0affu));
    WindowLook window;
    WindowLook::Scope scope(window);
    // Creating a window does not fetch the chosen look; it shows Matrix until the first sync().
    EXPECT_EQ(current().name, "Matrix");
    EXPECT_TRUE(sync());
    EXPECT_EQ(current().name, "Late");
}

TEST(Chosen, WindowsOnOtherThreadsFollowPublicationsFromAnyThread) {
    constexpr int publications = 200;
    std::atomic<bool> done{false};
    std::vector<std::thread> windows;
    std::atomic<int> bad{0};
    for (int i = 0; i < 3; ++i)
        windows.emplace_back([&] {
            WindowLook w;
            WindowLook::Scope s(w);
            while (!done.load()) {
                if (sync()) {
                    // A look is always whole: its window colour matches its name.
                    Theme t = current();
                    if (t.name.rfind("Look ", 0) == 0 &&
                        t[Role::window] != static_cast<Bits>(std::stoul(t.name.substr(5))))
                        ++bad;
                }
            }
            // The last publication may fall between a thread's last sync() and its reading of
            // done. All of them precede done = true, so this call is certain to find number 200.
            sync();
            if (current().name != "Look " + std::to_string(publications))
                ++bad;
        });
    for (int i = 1; i <= publications; ++i)
        apply(named(Theme::matrix(), "Look " + std::to_string(i), static_cast<Bits>(i)));
    // Must come before the joins, as the threads loop until they see it.
    done = true;
    for (auto& t : windows)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
} // namespace kelvane_ui::theme
