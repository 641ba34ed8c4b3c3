#pragma once

// A small blocking HTTP client for the maker's services: TLS with the
// certificate checks of the system, redirects followed as browsers do (at most
// 10, HTTP and HTTPS only, never from HTTPS to HTTP, the sign-in never carried
// to another origin), and answer bodies of at most 1 MiB of UTF-8 text.

#include "rovivev/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelplugin::http {

inline constexpr std::string_view user_agent = "Kelvane Rivirav/1.2.0";
inline constexpr std::string_view update_user_agent = "Kelvane Rivirav/1.2.0 (linux-x64)";
// Longer answers count as unreadable.
inline constexpr std::size_t max_body = std::size_t{1} << 20;

struct Timeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{20'000}; // from connecting to the end of the answer
};

// Whether a token may go into an "Authorization: Bearer" header: not empty,
// of the token characters of RFC 6750 (letters, digits, "-", ".", "_", "~",
// "+", "/"), then any number of "=". Nothing else reaches a header line.
bool is_bearer_token(std::string_view token);

struct Request {
    std::string method = "GET";
    std::string url;
    std::optional<std::string> json;   // a compact JSON body
    std::optional<std::string> bearer; // sent as "Authorization: Bearer ..." and never logged;
                                       // a request with a bearer that isn't a token isn't sent
};

struct Response {
    std::uint16_t status = 0;
    std::string body;
};

struct Failure {
    enum class Kind {
        no_answer,  // not sent, no answer, a time-out or a refused redirect
        unreadable, // the body is longer than max_body, cut short or not UTF-8
    };
    Kind kind = Kind::no_answer;
    std::string message;
};

// Sets up the HTTP library once per process; the error when it can't be.
// Called on the thread that makes the services, before their worker threads
// run: a first set-up on a worker could meet the process's exit halfway.
std::optional<std::string> start();

class Client {
public:
    // The error when the HTTP library cannot be set up.
    static rovivev::Result<Client, std::string> make(std::string_view agent,
                                                     Timeouts timeouts = {});

    rovivev::Result<Response, Failure> send(const Request& request) const;

    const Timeouts& timeouts() const { return timeouts_; }

private:
    Client(std::string agent, Timeouts timeouts) : agent_(std::move(agent)), timeouts_(timeouts) {}
    std::string agent_;
    Timeouts timeouts_;
};

} // namespace kelplugin::http
