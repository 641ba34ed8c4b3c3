/*
 * Asks the store for the latest release on a background thread and holds the outcome for others to
 * poll. check either takes over a recent answer from the file or starts run, which calls ask,
 * writes a successful answer to the file and then publishes it in current_, guarded by lock_.
 * newer compares the published release with the running version, and download opens its page.
 * Objects must be owned by a shared_ptr, as make arranges, because check calls shared_from_this.
 */
#include "kelplugin/updates.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/http.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/servers.hpp"
#include "rovivev/process_end.hpp"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace kelplugin::updates {

namespace fs = std::filesystem;

std::uint64_t system_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The token is given out only when the account belongs to the store being asked, so it doesn't go
// to another one.
std::optional<std::string> token_for(const account::Account& account, std::string_view store) {
    if (account.store() != store)
        return std::nullopt;
    return account.token();
}

std::optional<std::string> account_token() {
    return token_for(*account::Account::global(), account::store_url());
}

std::shared_ptr<Updates> Updates::make(Setup setup) {
    (void)http::start(); // a failure shows when a request is made
    return std::shared_ptr<Updates>(new Updates(std::move(setup)));
}

std::shared_ptr<Updates> Updates::global() {
    static const std::shared_ptr<Updates> once = [] {
        Setup s;
        s.store = account::store_url();
        if (auto data = settings::data_dir())
            s.file = *data / "update-check.json";
        s.open = about::open_url;
        // The function is stored, not its result, so each run asks for the token afresh.
        s.token = account_token;
        return make(std::move(s));
    }();
    return once;
}

void Updates::check(bool use_kept, std::function<void()> done) {
    if (setup_.store.empty())
        return;
    {
        std::lock_guard guard(lock_);
        if (current_.kind == Check::Kind::checking)
            return;
        if (use_kept) {
            std::uint64_t now = setup_.now();
            // A kept time later than now, as after the clock was set back, doesn't count, and a
            // new check starts.
            if (auto k = kept(); k && k->checked_at <= now && now - k->checked_at < kept_for) {
                current_ = {Check::Kind::checked, k->latest, {}};
                return;
            }
        }
        // Set under the same lock as the test above, so two callers can't both start a thread.
        current_ = {Check::Kind::checking, std::nullopt, {}};
    }
    try {
        // The captured self keeps the object alive until run returns, even if the other owners let
        // go of it.
        rovivev::process_end::start_detached([self = shared_from_this(), done = std::move(done)] {
            ::pthread_setname_np(::pthread_self(), "kelvane-updates");
            self->run(done);
        });
    } catch (const std::system_error&) {
        // Without this the state would stay at checking, and each later check would return early.
        std::lock_guard guard(lock_);
        current_ = {Check::Kind::failed, std::nullopt, reach_message()};
    }
}

void Updates::run(const std::function<void()>& done) {
    std::optional<std::string> token = setup_.token ? setup_.token() : std::nullopt;
    // The request is made without the lock, so state() doesn't wait for the network.
    auto answer = ask(setup_.store, token, setup_.timeouts);
    if (answer) {
        keep(*answer);
        std::lock_guard guard(lock_);
        current_ = {Check::Kind::checked, *answer, {}};
    } else {
        std::lock_guard guard(lock_);
        current_ = {Check::Kind::failed, std::nullopt, answer.error()};
    }
    // The lock is released by now, so done may call state() or newer().
    if (done)
        done();
}

Check Updates::state() const {
    std::lock_guard guard(lock_);
    return current_;
}

std::optional<Release> Updates::newer() const {
    Check c = state();
    if (c.kind != Check::Kind::checked || !c.release)
        return std::nullopt;
    // A version that doesn't parse on either side offers nothing. The arrays compare from the
    // first number on, so 1.10.0 is newer than 1.9.5.
    auto theirs = numbers(c.release->version);
    auto ours = numbers(setup_.version);
    if (!theirs || !ours || !(*theirs > *ours))
        return std::nullopt;
    return c.release;
}

std::optional<Kept> Updates::kept() const {
    if (!setup_.file)
        return std::nullopt;
    std::optional<std::string> text = read_file(*setup_.file);
    if (!text)
        return std::nullopt;
    std::optional<Kept> k = read_kept(*text);
    if (!k || k->store != setup_.store)
        return std::nullopt;
    return k;
}

void Updates::keep(const std::optional<Release>& latest) const {
    if (!setup_.file)
        return;
    const fs::path& file = *setup_.file;
    std::string text = write_kept({setup_.store, setup_.now(), latest});
    std::error_code ec;
    // An error here is left to show in write_text, whose failure is logged.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    if (!write_text(file, text))
        log_line("Couldn't keep the update check's answer in " + file.string());
}

bool Updates::download() const {
    std::optional<Release> r = newer();
    // The page is tested again here because it may come from the kept file, where read_kept takes
    // any string.
    if (!r || !(r->page.starts_with("https://") || r->page.starts_with("http://")))
        return false;
    if (setup_.open)
        setup_.open(r->page);
    return true;
}

} // namespace kelplugin::updates
