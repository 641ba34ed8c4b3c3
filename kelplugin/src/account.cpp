/*
 * Keeps the sign-in in memory and in a file, so that the next process starts signed in. Background
 * steps carry a generation number, and a step whose number current() no longer accepts leaves the
 * shown state alone. Three locks split the work: file_lock_ orders writes and deletes of the file,
 * state_lock_ guards what the editor shows and token_lock_ guards the token. Where two are held
 * together, token_lock_ is taken inside state_lock_; keep that order, or two threads can deadlock.
 */
#include "kelplugin/account.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/http.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/text.hpp"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

namespace kelplugin::account {

namespace fs = std::filesystem;

namespace {

std::string system_host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    // A name cut to fit may come back without its end mark; the last byte, left out of the size
    // and already zero, ends it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return text::lossy_utf8(name);
}

} // namespace

Clock Clock::steady() {
    return {[] {
                return std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [](double seconds) {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            }};
}

std::shared_ptr<Account> Account::make(Setup setup) {
    (void)http::start(); // a failure shows when a request is made
    if (!setup.host_name)
        setup.host_name = system_host_name;
    std::shared_ptr<Account> a(new Account(std::move(setup)));
    // A kept sign-in counts only when it names this store and its token passes the bearer check;
    // otherwise the account starts signed out. No lock is taken, as no other caller has the
    // pointer yet.
    if (a->setup_.file)
        if (auto text = read_file(*a->setup_.file))
            if (auto kept = read_kept(*text);
                kept && kept->store == a->store() && http::is_bearer_token(kept->token)) {
                a->state_.email = kept->email;
                a->state_.artist = kept->artist;
                a->token_ = kept->token;
            }
    return a;
}

std::shared_ptr<Account> Account::global() {
    static const std::shared_ptr<Account> once = [] {
        Setup s;
        s.store = store_url();
        // Without this folder the file stays unset, and a sign-in lasts only as long as the
        // process.
        if (auto maker = settings::kelvane_dir())
            s.file = *maker / "Account" / file_name(s.store);
        s.open = about::open_url;
        return make(std::move(s));
    }();
    return once;
}

State Account::state() const {
    std::lock_guard guard(state_lock_);
    return state_;
}

std::optional<std::string> Account::token() const {
    std::lock_guard guard(token_lock_);
    return token_;
}

void Account::cancel() {
    // Moving the counter before taking the lock makes running steps stale at once. If it moves
    // from 4 to 5 here and to 6 before the lock is held, the newer step's phase and note stay.
    std::uint64_t mine = ++counter_;
    std::lock_guard guard(state_lock_);
    if (current(mine)) {
        state_.phase = {};
        state_.note.reset();
    }
}

void Account::fail(std::uint64_t generation, std::string message) {
    std::lock_guard guard(state_lock_);
    if (current(generation)) {
        state_.phase = {};
        state_.note = Note{std::move(message), true};
    }
}

bool Account::keep(std::uint64_t generation, const std::string& token, const std::string& email,
                   const std::optional<std::string>& artist) {
    // Written before state_lock_ is taken, so a slow disk does not hold up state(). A failed write
    // is only logged; the sign-in still holds in memory.
    keep_file(generation, token, email, artist);
    std::lock_guard guard(state_lock_);
    if (!current(generation))
        return false;
    {
        std::lock_guard token_guard(token_lock_);
        token_ = token;
    }
    state_.email = email;
    state_.artist = artist;
    state_.phase = {};
    return true;
}

void Account::forget(std::uint64_t generation, const std::string& rejected) {
    {
        std::lock_guard guard(token_lock_);
        if (token_ != rejected)
            return; // signed out or signed in again meanwhile
        token_.reset();
    }
    delete_file();
    std::lock_guard guard(state_lock_);
    if (current(generation)) {
        state_.email.reset();
        state_.artist.reset();
        state_.phase = {};
        state_.note = Note{"You were signed out on the website. Sign in again.", true};
    }
}

bool Account::keep_file(std::uint64_t generation, const std::string& token,
                        const std::string& email, const std::optional<std::string>& artist) {
    if (!setup_.file)
        return false;
    const fs::path& file = *setup_.file;
    // Under the file lock a sign-out's delete comes wholly before or after the
    // write, and a sign-out that came first has already moved the counter on.
    std::lock_guard guard(file_lock_);
    if (!current(generation))
        return false;
    std::error_code ec;
    // A bare file name has an empty parent, which create_directories would report as an error.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    std::string error = ec ? ec.message() : std::string();
    // Mode 0600 because the token is in the file as plain text.
    if (!ec && write_text(file, write_kept({store(), email, token, artist}), &error, 0600))
        return true;
    log_line("Warning: Couldn't keep the sign-in in " + file.string() + ": " + error);
    return false;
}

void Account::delete_file() {
    if (!setup_.file)
        return;
    std::lock_guard guard(file_lock_);
    std::error_code ec;
    // With the error code, a file that is already gone is no failure and nothing is thrown.
    fs::remove(*setup_.file, ec);
}

} // namespace kelplugin::account
