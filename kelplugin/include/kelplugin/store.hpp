#pragma once

// The store client: the maker's store service under "/api/v1/", its records
// and why a request failed, in the words the editor shows.

#include "kelplugin/http.hpp"
#include "rovivev/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelplugin::account {

struct Error {
    enum class Kind { unreachable, message, unexpected };
    Kind kind = Kind::unexpected;
    std::string message; // the service's own words, for Kind::message

    // The text shown as the account's note.
    std::string text() const;
    static Error unreachable() { return {Kind::unreachable, {}}; }
    static Error unexpected() { return {Kind::unexpected, {}}; }
};

// The device code and the page where the user confirms it.
struct Link {
    std::string device_code;
    std::string user_code;
    std::string verification_uri_complete;
    std::uint64_t expires_in = 0; // seconds
    std::uint64_t interval = 0;   // seconds
};

// The answer to a poll that ends a sign-in.
struct Token {
    std::string access_token;
    std::string email;
    std::optional<std::string> artist;
};

// The answer of "me".
struct Me {
    std::string email;
    std::optional<std::string> artist;
};

// A refusal: both keys are empty when absent.
struct ErrorAnswer {
    std::string error;
    std::string message;
};

std::optional<Link> read_link(std::string_view body);
std::optional<Token> read_token(std::string_view body);
std::optional<Me> read_me(std::string_view body);
std::optional<ErrorAnswer> read_error_answer(std::string_view body);

// The error for the body of an answer that is not a success: the service's
// message when it gave one, else Unexpected.
Error refused(std::string_view body);

class Store {
public:
    // Unreachable (and a warning line) when the HTTP client cannot be built.
    static rovivev::Result<Store, Error> make(std::string base, http::Timeouts timeouts = {});

    // Unreachable when there is no answer or its body cannot be read; a
    // request that got no answer is logged.
    rovivev::Result<http::Response, Error> send(const http::Request& request) const;

    rovivev::Result<http::Response, Error> link(std::string_view device) const;
    rovivev::Result<http::Response, Error> poll(std::string_view device_code) const;
    rovivev::Result<http::Response, Error> me(std::string_view token) const;
    rovivev::Result<http::Response, Error> sign_out(std::string_view token) const;

    const std::string& base() const { return base_; }

private:
    Store(std::string base, http::Client client)
        : base_(std::move(base)), client_(std::move(client)) {}
    std::string address(std::string_view name) const;

    std::string base_;
    http::Client client_;
};

} // namespace kelplugin::account
