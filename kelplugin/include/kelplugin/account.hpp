#pragma once

// The process-wide sign-in to the store: who is signed in, the bearer token,
// the phase of a device-code sign-in in progress and one note for the editor.
// It is kept in the account file of the maker folder, one file per store.
//
// Work on helper threads publishes into the account only while `counter`
// still holds the generation it started under; a sign-in, cancel or sign-out
// moves the counter on and so makes older work stale.

#include "kelplugin/http.hpp"
#include "kelplugin/servers.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelplugin::account {

struct Phase {
    enum class Kind { idle, asking, waiting };
    Kind kind = Kind::idle;
    std::string code; // while waiting: the user code to confirm
    std::string page; // while waiting: the verification page, code filled in
    bool operator==(const Phase&) const = default;
};

struct Note {
    std::string text;
    bool error = false;
    bool operator==(const Note&) const = default;
};

struct State {
    std::optional<std::string> email;
    std::optional<std::string> artist;
    std::optional<Note> note;
    Phase phase;
    bool operator==(const State&) const = default;
};

// A monotonic clock in seconds and a way to sleep on it; tests give their own.
struct Clock {
    std::function<double()> now;
    std::function<void(double)> sleep;
    static Clock steady();
};

// The content of the account file.
struct Kept {
    std::string store;
    std::string email;
    std::string token;
    std::optional<std::string> artist;
    bool operator==(const Kept&) const = default;
};
std::string write_kept(const Kept& kept);
std::optional<Kept> read_kept(std::string_view text);

// "account.json" for the default store, else "account-" and the store's tag.
std::string file_name(std::string_view store);

inline constexpr std::string_view signed_out_notice = "You're signed out.";

class Account : public std::enable_shared_from_this<Account> {
public:
    struct Setup {
        std::string store;
        std::optional<std::filesystem::path> file;
        std::function<void(const std::string&)> open; // opens a web page
        Clock clock = Clock::steady();
        http::Timeouts timeouts;
        std::function<std::string()> host_name; // the computer's name, sent as "device"
    };

    // Reads the account file of the setup, when there is one, for the sign-in.
    static std::shared_ptr<Account> make(Setup setup);
    // The process's account, made at the first call for the store in use.
    static std::shared_ptr<Account> global();

    const std::string& store() const { return setup_.store; }
    const std::optional<std::filesystem::path>& file() const { return setup_.file; }

    State state() const;
    std::optional<std::string> token() const;

    // These return at once; the talking happens on helper threads.
    void sign_in();
    void cancel();
    void sign_out();
    void refresh();

    // For the helper threads.
    void signing_in(std::uint64_t generation);
    void fail(std::uint64_t generation, std::string message);
    bool keep(std::uint64_t generation, const std::string& token, const std::string& email,
              const std::optional<std::string>& artist);
    // The service refused `rejected`: forgets it unless the account holds another token by now.
    void forget(std::uint64_t generation, const std::string& rejected);
    // Writes the account file while the generation is current; false when stale or failed.
    bool keep_file(std::uint64_t generation, const std::string& token, const std::string& email,
                   const std::optional<std::string>& artist);

    std::uint64_t counter() const { return counter_.load(); }

private:
    explicit Account(Setup setup) : setup_(std::move(setup)) {}
    bool current(std::uint64_t generation) const { return counter_.load() == generation; }
    void delete_file();

    Setup setup_;
    mutable std::mutex state_lock_; // taken before token_lock_, never after
    State state_;
    mutable std::mutex token_lock_;
    std::optional<std::string> token_;
    std::mutex file_lock_; // around writing and deleting the account file
    std::atomic<std::uint64_t> counter_{0};
};

} // namespace kelplugin::account
