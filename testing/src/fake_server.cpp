/*
 * A small HTTP server on the loopback interface that plays scripted answers and records what it
 * was asked. One thread accepts connections and starts a thread for each, which reads a single
 * request, stores it, takes the next answer for its path and sends it, with a chosen fault if the
 * answer has one. Scripts, records, clock, stop flag and connection list are shared between the
 * threads under one lock. The destructor ends the accepting thread before it joins the others, so
 * no connection can start unseen.
 */
#include "kel_testing/fake_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kel_test {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// send() may take only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a peer
// that has left into an error instead of a SIGPIPE that could end the test program; what remains
// is then dropped.
void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

std::optional<std::string> Recorded::header(std::string_view name) const {
    std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want)
            return v;
    return std::nullopt;
}

Answer Answer::json(int status, std::string body) {
    return {status, std::move(body), {{"Content-Type", "application/json"}}, Fault::none};
}

Answer Answer::redirect(int status, std::string location) {
    return {status, {}, {{"Location", std::move(location)}}, Fault::none};
}

Answer Answer::truncated(int status, std::string body) {
    return {status, std::move(body), {}, Fault::truncate};
}

Answer Answer::reset_mid_body(int status, std::string body) {
    return {status, std::move(body), {}, Fault::reset};
}

Answer Answer::chunks(int status, std::string body) {
    return {status, std::move(body), {{"Content-Type", "application/json"}}, Fault::chunked};
}

Answer Answer::raw(int status, std::string body, std::string type) {
    return {status, std::move(body), {{"Content-Type", std::move(type)}}, Fault::none};
}

FakeServer::FakeServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname() then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    auto start = std::chrono::steady_clock::now();
    clock_ = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Starts last, since the threads use the listener and the clock. The socket is already
    // listening, so clients can connect at once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakeServer::~FakeServer() {
    {
        // Set under the lock so that a stalled connection cannot miss the change between testing
        // the flag and going to sleep.
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    stopping_.notify_all();
    stop();
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        // The threads are moved out and joined without the lock, because serve() needs it itself.
        std::lock_guard guard(lock_);
        threads.swap(connections_);
    }
    for (std::thread& t : threads)
        t.join();
}

std::string FakeServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeServer::on(const std::string& path, Answer answer) {
    std::lock_guard guard(lock_);
    scripts_[path].push_back(std::move(answer));
}

void FakeServer::set_clock(std::function<double()> clock) {
    std::lock_guard guard(lock_);
    clock_ = std::move(clock);
}

void FakeServer::stop() {
    std::lock_guard guard(lock_);
    // shutdown() wakes the accepting thread, which closes the descriptor itself and sets it to -1;
    // a call after that does nothing. Connections already accepted carry on.
    if (listener_ >= 0)
        ::shutdown(listener_, SHUT_RDWR);
}

std::vector<Recorded> FakeServer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

// Compares without the query: a request for /a?x=1 matches /a. The other overload copies the
// records under the lock, and they are filtered after it is released.
std::vector<Recorded> FakeServer::requests(std::string_view path) const {
    std::vector<Recorded> out;
    for (Recorded& r : requests())
        if (r.path.substr(0, r.path.find('?')) == path)
            out.push_back(std::move(r));
    return out;
}

void FakeServer::accept_loop() {
    for (;;) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break; // shut down
        }
        std::lock_guard guard(lock_);
        // The destructor may have set the flag after accept4() succeeded; a connection taken then
        // is closed rather than given a thread.
        if (stopped_) {
            ::close(fd);
            break;
        }
        connections_.emplace_back([this, fd] { serve(fd); });
    }
    // Closing and clearing happen together under the lock, so stop() cannot shut down a descriptor
    // number that has been reused.
    std::lock_guard guard(lock_);
    ::close(listener_);
    listener_ = -1;
}

// Called with the lock held. The last answer of a script stays in place and repeats: answers A, B
// give A, B, B. A path without a script gets a 404.
Answer FakeServer::next_answer(const std::string& path) {
    auto it = scripts_.find(path);
    if (it == scripts_.end() || it->second.empty())
        return Answer::json(404, R"({"error":"no_script"})");
    Answer a = it->second.front();
    if (it->second.size() > 1)
        it->second.erase(it->second.begin());
    return a;
}

void FakeServer::serve(int fd) {
    auto stopped = [this] {
        std::lock_guard guard(lock_);
        return stopped_;
    };
    // Reads more bytes, giving up when the server stops or the peer leaves.
    std::string in;
    auto more = [&] {
        while (!stopped()) {
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, 50);
            if (ready == 0)
                continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            in.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    };
    std::size_t head_end;
    while ((head_end = in.find("\r\n\r\n")) == std::string::npos)
        if (!more()) {
            ::close(fd);
            return;
        }
    Recorded r;
    std::string head = in.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    std::size_t sp1 = first.find(' ');
    std::size_t sp2 = first.find(' ', sp1 + 1);
    r.method = first.substr(0, sp1);
    // For GET /a?x=1 HTTP/1.1 the spaces are at 3 and 10, so this takes 6 characters from 4:
    // /a?x=1, query included.
    r.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(pos, end - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t v = line.find_first_not_of(' ', colon + 1);
            r.headers.emplace_back(line.substr(0, colon),
                                   v == std::string::npos ? "" : line.substr(v));
        }
        pos = end + 2;
    }
    // Without a Content-Length the body is taken as empty. If the peer leaves early, what arrived
    // is still recorded and answered.
    std::size_t length = 0;
    if (auto cl = r.header("Content-Length"))
        length = std::stoul(*cl);
    while (in.size() < head_end + 4 + length)
        if (!more())
            break;
    r.body = in.substr(head_end + 4, length);
    Answer a;
    {
        std::lock_guard guard(lock_);
        // The clock runs with the lock held, so one given to set_clock() must not call back into
        // this server. Recording and choosing share the lock, so answers are handed out in the
        // order of the records.
        r.time = clock_();
        requests_.push_back(r);
        a = next_answer(r.path.substr(0, r.path.find('?')));
    }
    if (a.fault == Answer::Fault::stall) {
        std::unique_lock guard(lock_);
        stopping_.wait(guard, [this] { return stopped_; });
    } else if (a.fault == Answer::Fault::chunked) {
        std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
        for (const auto& [k, v] : a.headers)
            out += k + ": " + v + "\r\n";
        out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Pieces of at most 7 bytes make the client join them: a 16-byte body goes out as 7, 7 and
        // 2, each after its length in hex.
        for (std::size_t at = 0; at < a.body.size(); at += 7) {
            std::string piece = a.body.substr(at, 7);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        out += "0\r\n\r\n";
        send_all(fd, out);
    } else if (a.fault != Answer::Fault::close) {
        std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
        for (const auto& [k, v] : a.headers)
            out += k + ": " + v + "\r\n";
        out += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        // The header above has announced the full length, so half a body is visibly short: of 11
        // bytes, 5 are sent.
        bool half = a.fault == Answer::Fault::truncate || a.fault == Answer::Fault::reset;
        out += half ? a.body.substr(0, a.body.size() / 2) : a.body;
        send_all(fd, out);
        if (a.fault == Answer::Fault::reset) {
            linger l{1, 0}; // closing now sends a reset
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(fd);
            return;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace kel_test
