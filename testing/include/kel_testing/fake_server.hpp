#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests of the service clients.
// Each path has a script of answers, given in order; the last one repeats.
// Answers may also be faults: a connection closed without an answer, a stall
// that never answers, or a body cut short. Every request is recorded.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kel_test {

struct Recorded {
    std::string method;
    std::string path; // with the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double time = 0; // by the server's clock when the request had arrived

    // The first header of that name (any letter case).
    std::optional<std::string> header(std::string_view name) const;
};

struct Answer {
    enum class Fault {
        none,
        close,    // closed without an answer
        stall,    // never answers
        truncate, // announces the whole body, sends half and closes
        reset,    // sends half the body, then resets the connection
        chunked,  // sends the body in chunks, without a length
    };

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    Fault fault = Fault::none;

    static Answer json(int status, std::string body);
    static Answer redirect(int status, std::string location);
    static Answer closed() { return {0, {}, {}, Fault::close}; }
    static Answer stalled() { return {0, {}, {}, Fault::stall}; }
    // Announces the whole body but sends only its first half.
    static Answer truncated(int status, std::string body);
    static Answer reset_mid_body(int status, std::string body);
    static Answer chunks(int status, std::string body);
    // Any body with any status, such as a file or an HTML page.
    static Answer raw(int status, std::string body, std::string type = "application/octet-stream");
};

class FakeServer {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:" and the port.
    std::string url() const;

    // Appends answers to the script of a path (without the query).
    void on(const std::string& path, Answer answer);
    // Stamps requests with this clock instead of seconds since the start.
    void set_clock(std::function<double()> clock);
    // Stops listening: later connections are refused.
    void stop();

    std::vector<Recorded> requests() const;
    std::vector<Recorded> requests(std::string_view path) const;

private:
    void accept_loop();
    void serve(int fd);
    Answer next_answer(const std::string& path);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::string, std::vector<Answer>> scripts_;
    std::vector<Recorded> requests_;
    std::function<double()> clock_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

} // namespace kel_test
