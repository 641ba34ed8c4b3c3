/*
 * Talks to the account service over HTTP and turns its JSON answers into records. make sets up the
 * client; link, poll, me and sign_out each build one request and pass it through send, which hands
 * back the response unread. The caller gives the body to the matching read function, or to refused
 * when the service said no. Failures end as an Error, whose text is a sentence for the user.
 */
#include "kelplugin/store.hpp"

#include "read_object.hpp"

#include "kelplugin/http.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/servers.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/json/writer.hpp"

namespace kelplugin::account {

namespace json = rovivev::json;

namespace {

// Shared by read_token and read_me, so that an artist without a value is accepted alike in both
// answers.
std::optional<std::string> read_artist(json::Reader& in) {
    return json::read_optional(in, [&] { return in.read_string(); });
}

} // namespace

std::string Error::text() const {
    switch (kind) {
    case Kind::unreachable:
        return "Couldn't reach " + std::string(servers::site) +
               ". Check the internet connection and try again.";
    case Kind::message:
        return message;
    // Leaves the switch for the sentence at the end, which so also covers a kind that has no case.
    case Kind::unexpected:
        break;
    }
    return std::string(servers::site) +
           " answered in a way this version doesn't understand. Try updating the plugin.";
}

// All five keys are required, so an answer that lacks one gives no Link at all. A name's position
// in keys is the field number below: expires_in is number 3, and moving it would fill another
// member.
std::optional<Link> read_link(std::string_view body) {
    return read_object(body, "struct Link", [](json::Reader& in) {
        static constexpr std::string_view keys[] = {
            "device_code", "user_code", "verification_uri_complete", "expires_in", "interval"};
        static constexpr json::Shape shape{"struct Link", "struct Link with 5 elements", keys,
                                           json::required({0, 1, 2, 3, 4})};
        Link l;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                l.device_code = in.read_string();
                break;
            case 1:
                l.user_code = in.read_string();
                break;
            case 2:
                l.verification_uri_complete = in.read_string();
                break;
            case 3:
                l.expires_in = in.read_int<std::uint64_t>();
                break;
            case 4:
                l.interval = in.read_int<std::uint64_t>();
                break;
            }
        });
        return l;
    });
}

// The artist may be absent, the other two may not. A failed token check rejects the answer as a
// whole, so that no Token comes out with an access token that cannot go into a header.
std::optional<Token> read_token(std::string_view body) {
    return read_object(body, "struct Token", [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"access_token", "email", "artist"};
        static constexpr json::Shape shape{"struct Token", "struct Token with 3 elements", keys,
                                           json::required({0, 1})};
        Token t;
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                t.access_token = in.read_string();
                // It goes into request headers: anything but a token is not understood.
                if (!http::is_bearer_token(t.access_token))
                    in.fail("the access token is not a bearer token");
                break;
            case 1:
                t.email = in.read_string();
                break;
            case 2:
                t.artist = read_artist(in);
                break;
            }
        });
        return t;
    });
}

std::optional<Me> read_me(std::string_view body) {
    return read_object(body, "struct Me", [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"email", "artist"};
        static constexpr json::Shape shape{"struct Me", "struct Me with 2 elements", keys,
                                           json::required({0})};
        Me m;
        json::read_record(in, shape, [&](std::size_t field) {
            // With two keys the field is 0 or 1; a third key would need a case of its own.
            if (field == 0)
                m.email = in.read_string();
            else
                m.artist = read_artist(in);
        });
        return m;
    });
}

// Neither key is required, so an object without them still gives an answer, with both texts as
// ErrorAnswer made them.
std::optional<ErrorAnswer> read_error_answer(std::string_view body) {
    return read_object(body, "struct ErrorAnswer", [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"error", "message"};
        static constexpr json::Shape shape{"struct ErrorAnswer",
                                           "struct ErrorAnswer with 2 elements", keys};
        ErrorAnswer e;
        json::read_record(in, shape, [&](std::size_t field) {
            (field == 0 ? e.error : e.message) = in.read_string();
        });
        return e;
    });
}

// Prefers the service's own words. A body that cannot be read, or one with an error code but no
// message, becomes the unexpected error.
Error refused(std::string_view body) {
    auto e = read_error_answer(body);
    if (e && !e->message.empty())
        return {Error::Kind::message, e->message};
    return Error::unexpected();
}

// A client that cannot be made looks to the caller like an unreachable service; the actual reason
// goes only to the log.
rovivev::Result<Store, Error> Store::make(std::string base, http::Timeouts timeouts) {
    auto client = http::Client::make(http::user_agent, timeouts);
    if (!client) {
        log_line("Warning: No HTTP client: " + client.error());
        return rovivev::fail(Error::unreachable());
    }
    return Store(std::move(base), std::move(client).value());
}

// Every failure reaches the caller as unreachable, so the log is the only place that tells more,
// and only for the no_answer kind.
rovivev::Result<http::Response, Error> Store::send(const http::Request& request) const {
    auto r = client_.send(request);
    if (r)
        return std::move(r).value();
    if (r.error().kind == http::Failure::Kind::no_answer)
        log_line("The store didn't answer: " + r.error().message);
    return rovivev::fail(Error::unreachable());
}

// The slash is added here, so the base has to come without one at its end.
std::string Store::address(std::string_view name) const {
    return base_ + "/api/v1/" + std::string(name);
}

rovivev::Result<http::Response, Error> Store::link(std::string_view device) const {
    json::Writer w(json::Layout::compact);
    w.begin_object();
    w.key("client");
    w.string("Kelvane Rivirav");
    w.key("device");
    w.string(device);
    w.end_object();
    // The last two parts of a request are its body and its bearer token. No token is sent here or
    // in poll, as read_token only gets one from a later answer.
    return send({"POST", address("link"), w.take(), std::nullopt});
}

// Asks once. Waiting between the questions and giving up are left to the caller, who gets interval
// and expires_in from read_link.
rovivev::Result<http::Response, Error> Store::poll(std::string_view device_code) const {
    json::Writer w(json::Layout::compact);
    w.begin_object();
    w.key("device_code");
    w.string(device_code);
    w.end_object();
    return send({"POST", address("token"), w.take(), std::nullopt});
}

rovivev::Result<http::Response, Error> Store::me(std::string_view token) const {
    return send({"GET", address("me"), std::nullopt, std::string(token)});
}

// A POST without a body: the token alone tells which session is meant.
rovivev::Result<http::Response, Error> Store::sign_out(std::string_view token) const {
    return send({"POST", address("sign-out"), std::nullopt, std::string(token)});
}

} // namespace kelplugin::account
