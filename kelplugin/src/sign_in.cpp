/*
 * Signs the account in and out through the store and refreshes its details, with the network work
 * on detached threads. Signing in asks for a link, opens its page and polls until the store grants
 * a token, refuses or the time runs out. Each sign-in or sign-out raises a shared counter, and
 * work carries the number it began with. Once that number is no longer current, older work must
 * stop without changing what is shown.
 */
#include "kelplugin/account.hpp"
#include "kelplugin/store.hpp"
#include "kelplugin/text.hpp"
#include "rovivev/process_end.hpp"

#include <algorithm>
#include <system_error>

namespace kelplugin::account {

namespace {

constexpr std::string_view too_long = "Signing in took too long. Start again.";

// Runs `work` on a detached thread, as one piece of work that the process's
// end waits for; false when no thread could be started.
template <class F> bool detach(F&& work) {
    try {
        // The lack of a thread becomes a return value, so sign_in() can show an error instead of
        // letting the exception reach its caller.
        rovivev::process_end::start_detached(std::forward<F>(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Only a web address of the store's own kinds goes to the system opener.
bool openable(std::string_view page, std::string_view store) {
    bool https = page.starts_with("https://");
    // Plain http is accepted only when the store itself is reached that way, so an https store
    // can't send the user to an unencrypted page.
    bool http = page.starts_with("http://") && store.starts_with("http://");
    return (https || http) && !text::has_space_or_control(page);
}

} // namespace

void Account::sign_in() {
    // Raising the counter makes a sign-in that is already running stale; its thread leaves at its
    // next check.
    std::uint64_t mine = ++counter_;
    {
        std::lock_guard guard(state_lock_);
        // Another call may have raised the counter since, and the newer one's phase must not be
        // overwritten.
        if (current(mine)) {
            state_.phase = {Phase::Kind::asking, {}, {}};
            state_.note.reset();
        }
    }
    // The captured shared pointer keeps the account alive until the thread ends, so the account
    // must be owned by a shared_ptr.
    if (!detach([self = shared_from_this(), mine] { self->signing_in(mine); }))
        fail(mine, Error::unreachable().text());
}

void Account::signing_in(std::uint64_t generation) {
    auto store = Store::make(setup_.store, setup_.timeouts);
    if (!store)
        return fail(generation, store.error().text());
    auto answer = store->link(setup_.host_name());
    if (!answer)
        return fail(generation, answer.error().text());
    if (answer->status != 200)
        return fail(generation, refused(answer->body).text());
    std::optional<Link> link = read_link(answer->body);
    if (!link || !openable(link->verification_uri_complete, setup_.store))
        return fail(generation, Error::unexpected().text());
    {
        // The check and the change happen under one lock, so a cancelled sign-in can't bring its
        // code back on screen.
        std::lock_guard guard(state_lock_);
        if (!current(generation))
            return;
        state_.phase = {Phase::Kind::waiting, link->user_code, link->verification_uri_complete};
    }
    if (setup_.open)
        setup_.open(link->verification_uri_complete);

    const Clock& clock = setup_.clock;
    // The store's lifetime is held between 60 and 1800: an answer of 10 gives 60 and one of 7200
    // gives 1800.
    const double deadline =
        clock.now() + static_cast<double>(std::clamp<std::uint64_t>(link->expires_in, 60, 1800));
    // Limits the starting interval to 1 to 60, so 0 can't turn the loop into constant polling and
    // 90 becomes 60.
    std::uint64_t interval = std::min<std::uint64_t>(link->interval, 60);
    if (interval == 0)
        interval = 1;
    for (;;) {
        const double next = clock.now() + static_cast<double>(interval);
        for (;;) {
            rovivev::process_end::checkpoint();
            if (!current(generation))
                return;
            double left = next - clock.now();
            if (left <= 0)
                break;
            // Waits in slices of at most 0.05, so a cancelled sign-in or the process's end is
            // noticed soon, not after a whole interval.
            clock.sleep(std::min(left, 0.05));
        }
        if (!current(generation))
            return;
        // Tested after the wait and before the request, so no poll starts past the deadline.
        if (clock.now() > deadline)
            return fail(generation, std::string(too_long));
        auto polled = store->poll(link->device_code);
        if (!polled)
            continue; // the network may come back before the deadline
        if (polled->status == 200) {
            std::optional<Token> token = read_token(polled->body);
            if (!token)
                return fail(generation, Error::unexpected().text());
            keep(generation, token->access_token, token->email, token->artist);
            return;
        }
        std::optional<ErrorAnswer> refusal = read_error_answer(polled->body);
        if (!refusal)
            return fail(generation, Error::unexpected().text());
        if (refusal->error == "authorization_pending")
            continue;
        if (refusal->error == "slow_down") {
            // Lasts for the rest of this sign-in and adds up: an interval of 5 becomes 10, then
            // 15. The limit of 60 isn't applied again.
            interval += 5;
            continue;
        }
        if (refusal->error == "access_denied")
            return fail(generation, "Signing in was declined on the website.");
        if (refusal->error == "expired_token" || refusal->error == "invalid_grant")
            return fail(generation, std::string(too_long));
        return fail(generation, refused(polled->body).text());
    }
}

void Account::sign_out() {
    // Comes first, so that a sign-in still polling is already stale when the token is taken away.
    std::uint64_t mine = ++counter_;
    std::optional<std::string> token;
    {
        std::lock_guard guard(token_lock_);
        token.swap(token_);
    }
    delete_file();
    {
        std::lock_guard guard(state_lock_);
        if (current(mine)) {
            state_.email.reset();
            state_.artist.reset();
            state_.phase = {};
            state_.note = Note{std::string(signed_out_notice), false};
        }
    }
    // The account is signed out locally by now. The store is told in the background and its answer
    // ignored, so being offline doesn't hold up signing out.
    if (token)
        detach([self = shared_from_this(), token = std::move(*token)] {
            if (auto store = Store::make(self->setup_.store, self->setup_.timeouts))
                (void)store->sign_out(token);
        });
}

void Account::refresh() {
    std::optional<std::string> token = this->token();
    if (!token)
        return;
    // Reads the counter without raising it: a refresh doesn't cancel a sign-in, but a later
    // sign-in or sign-out makes its result stale.
    std::uint64_t generation = counter_.load();
    detach([self = shared_from_this(), token = std::move(*token), generation] {
        auto store = Store::make(self->setup_.store, self->setup_.timeouts);
        if (!store)
            return;
        auto answer = store->me(token);
        if (!answer)
            return;
        // Only this status gives up the token. A network failure, another status or an unreadable
        // answer leaves the account as it is.
        if (answer->status == 401)
            return self->forget(generation, token);
        if (answer->status != 200)
            return;
        std::optional<Me> me = read_me(answer->body);
        if (!me)
            return;
        {
            std::lock_guard guard(self->state_lock_);
            if (self->current(generation)) {
                self->state_.email = me->email;
                self->state_.artist = me->artist;
            }
        }
        // Runs after the state lock is released and gets the generation too, as the account may
        // have changed since the check above.
        self->keep_file(generation, token, me->email, me->artist);
    });
}

} // namespace kelplugin::account
