/*
 * Sends one request to the library with libcurl and blocks until the reply is complete. `make`
 * prepares libcurl and the base address; `send` then builds a new handle for each request from the
 * `Request` and the options. While the transfer runs, `collect` and `progress` work on one `Sink`
 * on the stack of `send`, and either can end it. A reply with any HTTP status is returned as a
 * `Reply`; only a failed transfer is an error.
 */
#include "kelplugin/http.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/log.hpp"
#include "rovivev/process_end.hpp"

#include <curl/curl.h>

#include <memory>

namespace kelplugin::library {

namespace {

// State for a single transfer: the body so far, its largest size in bytes, and the stop token,
// which belongs to the options and is only pointed to.
struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool too_long = false;
    const std::stop_token* stop = nullptr;
};

// libcurl calls this for each piece of the body. Taking fewer bytes than offered makes the
// transfer fail, so a body over the cap gives an error, never a shortened text. With a cap of 10
// and 8 bytes held, 2 more fit and 3 don't.
std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* to) {
    auto* sink = static_cast<Sink*>(to);
    std::size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->too_long = true;
        return 0; // ends the transfer
    }
    sink->body.append(bytes, n);
    return n;
}

// Called by the transfer at least once a second; once the process ends, a
// thread of ours stands still here rather than going on with the transfer.
int progress(void* to, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    rovivev::process_end::checkpoint();
    const auto* sink = static_cast<const Sink*>(to);
    // Any value but 0 makes libcurl abort the transfer.
    return sink->stop->stop_requested() ? 1 : 0;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

} // namespace

Result<Library> Library::make(std::string base, std::optional<std::string> token, Options options) {
    // Sets up libcurl once per process.
    auto ready = http::Client::make(user_agent);
    if (!ready) {
        log_line("Warning: No HTTP client: " + ready.error());
        return rovivev::fail(Error::unreachable());
    }
    // `send` puts its own slash between base and path, so slashes at the end would double.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return Library(std::move(base), std::move(token), std::move(options));
}

// Works on its own copy of the request; without a token it comes back unchanged.
Request Library::authorized(Request request) const {
    if (token_)
        request.bearer = *token_;
    return request;
}

Result<Reply> Library::send(const Request& request) const {
    // An unfit token ends the call before anything is sent, and the log line doesn't show it.
    if (request.bearer && !http::is_bearer_token(*request.bearer)) {
        log_line("The library didn't answer: the sign-in token can't be sent");
        return rovivev::fail(Error::unreachable());
    }
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        log_line("The library didn't answer: the request could not be set up");
        return rovivev::fail(Error::unreachable());
    }
    CURL* c = easy.get();
    std::string url = base_ + "/" + request.path;
    Headers headers(nullptr, curl_slist_free_all);
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // after it.
    auto add = [&](const char* line) { headers.reset(curl_slist_append(headers.release(), line)); };
    // A header without a value takes out the "Expect: 100-continue" that libcurl may add to larger
    // bodies, and with it the wait for an interim answer.
    add("Expect:");
    Sink sink;
    sink.cap = request.file ? options_.file_cap : options_.json_cap;
    sink.stop = &options_.stop;
    // libcurl writes here until the transfer ends. It starts empty, which later shows whether
    // there is a message.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so this temporary may end with the statement.
    curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(user_agent).c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as an ordinary reply with its 3xx status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total.count()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // Without this, libcurl never calls `progress`, and a stop request would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    if (request.bearer) {
        // As a credential, libcurl keeps it out of its own diagnostics.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, request.bearer->c_str());
    }
    // Declared outside the branch because the handle only refers to the form, which must last
    // until the transfer is over.
    Mime mime(nullptr, curl_mime_free);
    // A form takes precedence: when there is one, `method` is not tested here and `json` isn't
    // sent.
    if (!request.form.empty()) {
        mime.reset(curl_mime_init(c));
        for (const FormPart& p : request.form) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.name.c_str());
            curl_mime_data(part, p.data.data(), p.data.size());
            if (p.file_name)
                curl_mime_filename(part, p.file_name->c_str());
            curl_mime_type(part, p.type.c_str());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.json)
            add("Content-Type: application/json");
        const std::string data = request.json.value_or(std::string());
        // The size has to be set before the copy, which otherwise ends at the first zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, data.c_str());
    }
    // The body options above make the request a POST; this changes only the method's name, to
    // DELETE for example.
    if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // Set after the last `add`, so that the handle gets the finished list.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = curl_easy_perform(c);
    // Stays 0 when no response head has arrived.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        // Once the head has come, what failed was reading the body.
        if (status == 0 || sink.stop->stop_requested())
            log_line("The library didn't answer: " +
                     std::string(error[0] != '\0' ? error : curl_easy_strerror(code)));
        return rovivev::fail(Error::unreachable());
    }
    // A status that doesn't fit in 16 bits becomes 0 instead of wrapping round to some other code.
    return Reply{static_cast<std::uint16_t>(status < 0 || status > 65535 ? 0 : status),
                 std::move(sink.body)};
}

} // namespace kelplugin::library
