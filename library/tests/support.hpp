#pragma once

// Shared helpers of the community library tests: a captured log, a fake
// library service on the test server, and small JSON builders.

#include "kel_testing/fake_server.hpp"
#include "kel_testing/temp_dir.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/library/client.hpp"
#include "kelplugin/library/index.hpp"

#include "rovivev/json/writer.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace library_test {

namespace lib = kelplugin::library;
namespace fs = std::filesystem;

// Log lines written while it lives.
class Log {
public:
    Log() : env_("KELVANE_LOG_FILE", (dir_.path() / "log.txt").string()) {}
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string text = kelplugin::read_file(dir_.path() / "log.txt").value_or("");
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        return out;
    }

private:
    kel_test::TempDir dir_;
    kel_test::ScopedEnv env_;
};

inline std::string json_text(std::string_view s) {
    std::string out;
    rovivev::json::append_string(out, s);
    return out;
}

// The library service on the fake server.
class Service {
public:
    static constexpr std::string_view api = "/library/api/v1";

    std::string base() const { return server.url() + std::string(api); }
    lib::Library client(std::optional<std::string> token = std::nullopt,
                        lib::Options options = {}) const {
        return std::move(lib::Library::make(base(), std::move(token), std::move(options))).value();
    }
    void on(std::string_view path, kel_test::Answer answer) {
        server.on(std::string(api) + "/" + std::string(path), std::move(answer));
    }
    std::vector<kel_test::Recorded> requests(std::string_view path) const {
        return server.requests(std::string(api) + "/" + std::string(path));
    }
    std::size_t hits() const { return server.requests().size(); }

    // Serves the bytes under their digest; gives the package file's JSON.
    std::string file(std::string_view path, std::string_view role, const std::string& bytes,
                     std::optional<std::string> platform = std::nullopt) {
        std::string digest = lib::sha256(bytes);
        on("files/" + digest, kel_test::Answer::raw(200, bytes));
        std::string out = R"({"path":)" + json_text(path) + R"(,"role":)" + json_text(role) +
                          R"(,"size":)" + std::to_string(bytes.size()) + R"(,"sha256":")" + digest +
                          '"';
        if (platform)
            out += R"(,"platform":)" + json_text(*platform);
        return out + "}";
    }
    // Serves a package at a version ("latest" or a number).
    void package(std::string_view id, std::string_view version, const std::string& json) {
        on("items/" + std::string(id) + "/versions/" + std::string(version) + "/package",
           kel_test::Answer::json(200, json));
    }

    kel_test::FakeServer server;
};

} // namespace library_test
