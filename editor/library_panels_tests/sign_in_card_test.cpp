// The sign-in card while the store has not answered: nothing wakes the window
// from the sign-in's thread, so the card itself asks for the next frame soon.

#include "frame/editor_fixture.hpp"

#include "kel_testing/fake_server.hpp"
#include "kelplugin/account.hpp"

#include <algorithm>
#include <mutex>

namespace {

using kelplugin::account::Account;
using kelplugin::account::Phase;

class SignInCard : public kel_test::EditorTest {
protected:
    kel_test::FakeServer store;
    kel_test::ScopedEnv store_env{"KELVANE_STORE_URL", store.url()};

    // The shortest delay the frames of `step()` asked a repaint after.
    double soonest_repaint() {
        std::mutex lock;
        double soonest = 1e9;
        driver.ctx().set_repaint_callback([&](std::chrono::duration<double> delay) {
            std::lock_guard hold(lock);
            soonest = std::min(soonest, delay.count());
        });
        for (int i = 0; i < 3; ++i)
            step();
        driver.ctx().set_repaint_callback({});
        std::lock_guard hold(lock);
        return soonest;
    }
};

TEST_F(SignInCard, RepaintsEveryTenthOfASecondWhileItWaits) {
    const auto account = Account::global();
    if (account->store() != store.url())
        GTEST_SKIP() << "the process's account was made for another store";
    store.on("/api/v1/link", kel_test::Answer::stalled());
    make();
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_GT(soonest_repaint(), 0.1) << "the window alone asks for frames this often";

    account->sign_in();
    window->signing_in = true;
    ASSERT_NE(account->state().phase.kind, Phase::Kind::idle);
    EXPECT_LE(soonest_repaint(), 0.1);
    account->cancel();
}

} // namespace
