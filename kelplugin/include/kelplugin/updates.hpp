#pragma once

// The update check: asks the store which release is the newest, keeps the
// answer in "update-check.json" for a day and tells whether it is newer than
// the running build. The network work runs on the thread "kelvane-updates".

#include "kelplugin/account.hpp"
#include "kelplugin/http.hpp"
#include "rovivev/result.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelplugin::updates {

inline constexpr std::string_view version = "1.2.0";
// A kept answer younger than this is used instead of asking again.
inline constexpr std::uint64_t kept_for = 86'400;

struct Release {
    std::string version;
    std::string published; // YYYY-MM-DD or empty
    std::string page;
    bool operator==(const Release&) const = default;
};

struct Check {
    enum class Kind { not_checked, checking, checked, failed };
    Kind kind = Kind::not_checked;
    std::optional<Release> release; // when checked: none means no release yet
    std::string message;            // when failed
    bool operator==(const Check&) const = default;
};

struct LatestFile {
    std::string platform;
    std::string arch;
    std::string url;
};

// The service's answer.
struct Latest {
    std::string version;
    std::string published_at;
    std::optional<std::string> page;
    std::vector<LatestFile> files;
};
std::optional<Latest> read_latest(std::string_view body);

// The content of "update-check.json".
struct Kept {
    std::string store;
    std::uint64_t checked_at = 0; // seconds since 1970 by the system clock
    std::optional<Release> latest;
    bool operator==(const Kept&) const = default;
};
std::string write_kept(const Kept& kept);
std::optional<Kept> read_kept(std::string_view text);

// "Couldn't reach ..." and "Couldn't read ...'s answer".
std::string reach_message();
std::string read_message();

// A version such as "v1.2.0-beta.3" as three numbers (missing ones are 0).
std::optional<std::array<std::uint64_t, 3>> numbers(std::string_view version);

// The newest release, none when the store has none, or the message to show.
rovivev::Result<std::optional<Release>, std::string> ask(const std::string& store,
                                                         const std::optional<std::string>& token,
                                                         http::Timeouts timeouts = {});

// The account's token when the account belongs to `store`; the sign-in of one
// store is never sent to another.
std::optional<std::string> token_for(const account::Account& account, std::string_view store);
// token_for the process's account and the store address in use now.
std::optional<std::string> account_token();

// Seconds since 1970 by the system clock, 0 before then.
std::uint64_t system_seconds();

class Updates : public std::enable_shared_from_this<Updates> {
public:
    struct Setup {
        std::string store;
        std::string version{updates::version};
        std::optional<std::filesystem::path> file;
        std::function<void(const std::string&)> open;
        std::function<std::optional<std::string>()> token;
        std::function<std::uint64_t()> now = system_seconds;
        http::Timeouts timeouts;
    };

    static std::shared_ptr<Updates> make(Setup setup);
    // The process's update check, made at the first call.
    static std::shared_ptr<Updates> global();

    // Starts a check unless one is running; with `use_kept`, a kept answer of
    // less than a day settles it at once without asking. `done` runs on the
    // check thread when a started check ended.
    void check(bool use_kept, std::function<void()> done);
    Check state() const;
    // The checked release when it is newer than the running version.
    std::optional<Release> newer() const;
    // The kept answer of this store.
    std::optional<Kept> kept() const;
    void keep(const std::optional<Release>& latest) const;
    // Opens the newer release's page when it is an HTTP or HTTPS address.
    bool download() const;

    const Setup& setup() const { return setup_; }

    // Set by the first editor window, so that the automatic check starts once.
    std::atomic<bool> asked{false};

private:
    explicit Updates(Setup setup) : setup_(std::move(setup)) {}
    void run(const std::function<void()>& done);

    Setup setup_;
    mutable std::mutex lock_;
    Check current_;
};

} // namespace kelplugin::updates
