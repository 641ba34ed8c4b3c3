/*
 * Sends HTTP requests through libcurl and gives back either a status with UTF-8 text or a Failure
 * that tells no answer from an unreadable one. Client::make() runs start() first, so libcurl is
 * set up before a Client exists. Client::send() then makes one transfer per hop and follows
 * redirects itself, which lets it decide at each step whether the token, the method and the body
 * go along. All hops share one deadline.
 */
#include "kelplugin/http.hpp"

#include "kelplugin/text.hpp"
#include "rovivev/process_end.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kelplugin::http {

namespace {

using Clock = std::chrono::steady_clock;

// What one transfer has received. `too_long` records why collect() stopped it, which libcurl's
// error code alone wouldn't tell.
struct Body {
    std::string data;
    bool too_long = false;
};

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* to) {
    auto* body = static_cast<Body*>(to);
    std::size_t n = size * count;
    // Checked before appending, so memory stays bounded whatever length the server announces. A
    // body of exactly max_body bytes still passes.
    if (body->data.size() + n > max_body) {
        body->too_long = true;
        return 0; // ends the transfer with a write error
    }
    body->data.append(bytes, n);
    return n;
}

// Scheme, host and port together decide whether a redirect stays with the same server and may keep
// the token.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* p = nullptr;
        if (curl_url_get(u.get(), which, &p, flags) != CURLUE_OK)
            return std::nullopt;
        std::string s(p);
        curl_free(p);
        return s;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port)
        return std::nullopt;
    return Origin{text::ascii_lower(*scheme), text::ascii_lower(*host), *port};
}

rovivev::Failure<Failure> no_answer(std::string message) {
    return rovivev::fail(Failure{Failure::Kind::no_answer, std::move(message)});
}

rovivev::Failure<Failure> unreadable(std::string message) {
    return rovivev::fail(Failure{Failure::Kind::unreadable, std::move(message)});
}

// Called by the transfer at least once a second: once the process ends, a
// thread of ours stands still here rather than going on with the transfer.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    rovivev::process_end::checkpoint();
    return 0;
}

bool redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// Accepts one or more of the listed characters, then any number of '=' at the end: "ab==" passes,
// while "", "=ab" and "a=b" don't. Spaces and line breaks are refused, so a token can't add a
// header line of its own.
bool is_bearer_token(std::string_view token) {
    std::size_t i = 0;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
    };
    while (i < token.size() && letter(token[i]))
        ++i;
    if (i == 0)
        return false;
    while (i < token.size() && token[i] == '=')
        ++i;
    return i == token.size();
}

// The outcome is kept for the life of the process: after a failed start each later call returns
// the same error without another try.
std::optional<std::string> start() {
    static std::once_flag once;
    static CURLcode started = CURLE_FAILED_INIT;
    std::call_once(once, [] {
        // The TLS library would register an exit handler of its own as it
        // starts, which a host's exit on another thread could run while this
        // thread is still inside the start, freeing what the start goes on
        // to use. Started here first without one, it keeps its state to the
        // process's last moment (and a host that started it before us keeps
        // its own handler, which runs after the end of the process).
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        started = curl_global_init(CURL_GLOBAL_DEFAULT);
        // Anything else the start registered goes after the end of the
        // process, which stops our transfers first.
        rovivev::process_end::keep_first();
    });
    if (started != CURLE_OK)
        return std::string(curl_easy_strerror(started));
    return std::nullopt;
}

rovivev::Result<Client, std::string> Client::make(std::string_view agent, Timeouts timeouts) {
    if (auto problem = start())
        return rovivev::fail(std::move(*problem));
    return Client(std::string(agent), timeouts);
}

// An HTTP error status such as 404 is still a Response, not a Failure; the caller must look at the
// status.
rovivev::Result<Response, Failure> Client::send(const Request& request) const {
    if (request.bearer && !is_bearer_token(*request.bearer))
        return no_answer("the sign-in token can't be sent");
    // Fixed once for the whole chain: with 10 s in total and 4 s spent on the first hop, the
    // second gets 6 s.
    const Clock::time_point deadline = Clock::now() + timeouts_.total;
    Request hop = request;
    for (int redirects = 0;; ++redirects) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Must return at zero too, because libcurl takes a timeout of 0 as no limit at all.
        if (left <= 0)
            return no_answer("the request timed out");
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
        if (!h)
            return no_answer("the request could not be set up");
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                            curl_slist_free_all);
        auto add_header = [&](const std::string& line) {
            headers.reset(curl_slist_append(headers.release(), line.c_str()));
        };
        // A header with no value removes the one libcurl may add itself, so a larger body is sent
        // without first waiting for a "100 Continue".
        add_header("Expect:");
        if (hop.json)
            add_header("Content-Type: application/json");
        if (hop.bearer)
            add_header("Authorization: Bearer " + *hop.bearer);
        char error[CURL_ERROR_SIZE] = {};
        Body body;
        CURL* c = h.get();
        curl_easy_setopt(c, CURLOPT_URL, hop.url.c_str());
        // Keeps libcurl from using signals for timeouts, which would act on the whole host process
        // and its other threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl mustn't follow redirects itself, or the checks on origin and scheme below would
        // be passed by.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(timeouts_.connect.count()));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        // Despite its name this switches the progress callback on; without it on_progress()
        // wouldn't run.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        if (hop.method == "GET") {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        } else {
            // The POST options below carry the body for other methods as well; this changes only
            // the method's name in the request.
            if (hop.method != "POST")
                curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
            const std::string& data = hop.json ? *hop.json : std::string();
            // The size must be set before the copy is made: otherwise libcurl would measure the
            // text by its terminating zero.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
            curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, data.c_str());
        }
        CURLcode code = curl_easy_perform(c);
        // Comes before the code is looked at, since collect() ends the transfer with a write error
        // that would otherwise be reported as no answer.
        if (body.too_long)
            return unreadable("the answer is longer than 1 MiB");
        if (code == CURLE_PARTIAL_FILE || code == CURLE_BAD_CONTENT_ENCODING)
            return unreadable(error[0] != '\0' ? error : curl_easy_strerror(code));
        if (code != CURLE_OK)
            return no_answer(error[0] != '\0' ? error : curl_easy_strerror(code));
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // libcurl gives the target as an absolute URL, even for a relative Location. The text
        // belongs to the handle, so it is copied before the next hop replaces that handle.
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        if (redirect_status(status) && location != nullptr) {
            // Ten redirects are followed; the eleventh is refused.
            if (redirects == 10)
                return no_answer("too many redirects");
            std::string next(location);
            auto from = origin_of(hop.url);
            auto to = origin_of(next);
            if (!from || !to || (to->scheme != "http" && to->scheme != "https"))
                return no_answer("refused a redirect to " + next);
            if (from->scheme == "https" && to->scheme == "http")
                return no_answer("refused a redirect from HTTPS to HTTP");
            // Once dropped, the token stays dropped for the rest of the chain, even if a later
            // redirect leads back to the first server.
            if (!(*from == *to))
                hop.bearer.reset();
            // A 303 turns any method into a GET without a body, while 301 and 302 do so only for
            // POST. 307 and 308 repeat the method and body unchanged.
            if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
                hop.method = "GET";
                hop.json.reset();
            }
            hop.url = std::move(next);
            continue;
        }
        if (!text::valid_utf8(body.data))
            return unreadable("the answer is not UTF-8 text");
        // Clamped so that the cast to 16 bits can't wrap an odd status into a plausible one.
        return Response{static_cast<std::uint16_t>(std::clamp(status, 0L, 65535L)),
                        std::move(body.data)};
    }
}

} // namespace kelplugin::http
