#pragma once

// The standalone program's command line: --server and --library point it at
// another deployment of the service through the environment.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelplugin::servers {

// The address in the text (trimmed, trailing "/" removed) when it is an http
// or https address without white space; else none.
std::optional<std::string> web_address(std::string_view text);

// Writes "Kelvane Rivirav: " and the message to standard error, shows an error
// dialog and ends the process with status 2.
[[noreturn]] void refuse(const std::string& message);

} // namespace kelplugin::servers

namespace kelplugin::standalone {

struct Addresses {
    std::string store;
    std::optional<std::string> library;
    bool operator==(const Addresses&) const = default;
};

struct CommandLine {
    // The addresses to put into the environment; none leaves it untouched.
    std::optional<Addresses> addresses;
    // Why the command line is refused (after the environment was set).
    std::optional<std::string> refusal;
};

inline constexpr std::string_view hint =
    "--server takes staging, local, production or a store's address (http://\u2026 or "
    "https://\u2026), --library the Community Library's API address";

// Reads the arguments after the program's name; `current_store` is the store
// address in use without --server.
CommandLine read_command_line(std::span<const std::string> args, std::string_view current_store);

// Sets KELVANE_STORE_URL and sets or removes KELVANE_LIBRARY_URL.
void apply(const Addresses& addresses);

// The wait after a restart: an optional "+" then decimal digits, at most 2^64 − 1.
std::optional<std::uint64_t> restart_wait_ms(std::optional<std::string_view> value);

} // namespace kelplugin::standalone
