#pragma once

// Test-only writers of module packages, bundles and signature files, and a
// signer with keys from fixed seeds. Header-only, so the native module host's
// tests can build the same fixtures by adding this folder to their includes.
// The seeds are test keys: nothing outside tests trusts them.

#include "ruvazidiv/signature.hpp"
#include "ruvazidiv/verify.hpp"

#include "rovivev/json/writer.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvazidiv::fixtures {

// A file in memory with the given bytes, open for reading at its start.
class MemFile {
public:
    explicit MemFile(std::string_view bytes) : fd_(::memfd_create("ruvazidiv-fixture", 0)) {
        if (fd_ < 0)
            throw std::runtime_error("memfd_create failed");
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                throw std::runtime_error("writing a memory file failed");
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

// The 14-byte preamble: a 10-byte magic and a little-endian 32-bit length.
inline std::string preamble(std::string_view magic, std::uint32_t length) {
    std::string out(magic);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

inline constexpr std::string_view package_magic = "RUVAZIDIV\n";
inline constexpr std::string_view bundle_magic = "KELBUNDLE\n";

// A package image: preamble, header text, then the builds' bytes.
inline std::string package(std::string_view header, const std::vector<std::string>& builds = {}) {
    std::string out = preamble(package_magic, static_cast<std::uint32_t>(header.size()));
    out += header;
    for (const std::string& b : builds)
        out += b;
    return out;
}

// A bundle image: preamble, header text, then the package images.
inline std::string bundle(std::string_view header, const std::vector<std::string>& packages = {}) {
    std::string out = preamble(bundle_magic, static_cast<std::uint32_t>(header.size()));
    out += header;
    for (const std::string& p : packages)
        out += p;
    return out;
}

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The JSON of a signature record, members in their usual order.
inline std::string signature_json(const SignatureFile& f) {
    rovivev::json::Writer w(rovivev::json::Layout::compact);
    w.begin_object();
    w.key("claims");
    w.begin_object();
    w.key("abi");
    w.number(f.claims.abi);
    w.key("module");
    w.string(f.claims.module);
    w.key("platform");
    w.string(f.claims.platform);
    w.key("sha256");
    w.string(f.claims.sha256);
    w.key("source_hash");
    if (f.claims.source_hash)
        w.string(*f.claims.source_hash);
    else
        w.null();
    w.key("version");
    if (f.claims.version)
        w.number(*f.claims.version);
    else
        w.null();
    if (f.claims.vendor) {
        w.key("vendor");
        w.string(*f.claims.vendor);
    }
    w.end_object();
    w.key("key");
    w.string(f.key);
    w.key("signature");
    w.string(f.signature);
    w.end_object();
    return w.take();
}

inline std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

// A signing key made from a fixed seed byte.
class Signer {
public:
    Signer(std::string id, std::uint8_t seed_byte) : id_(std::move(id)) {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium doesn't start");
        std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(seed_byte);
        crypto_sign_seed_keypair(public_.data(), secret_.data(), seed.data());
    }

    TrustedKey trusted() const { return {id_, public_}; }
    const std::string& id() const { return id_; }

    // The raw 64-byte signature of a message.
    std::array<std::uint8_t, 64> sign_bytes(std::string_view message) const {
        std::array<std::uint8_t, 64> sig{};
        crypto_sign_detached(sig.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_.data());
        return sig;
    }

    // A record over the claims, signed with this key.
    SignatureFile sign(const Claims& claims) const {
        return {claims, id_, base64(sign_bytes(claims.canonical()))};
    }

private:
    std::string id_;
    std::array<std::uint8_t, 32> public_{};
    std::array<std::uint8_t, 64> secret_{};
};

// Claims that pass every check for a library whose bytes are `library`.
inline Claims claims_for(std::string_view library, std::string module = "native/Acme/Delay",
                         std::optional<std::string> vendor = "Acme") {
    Claims c;
    c.abi = native_abi;
    c.module = std::move(module);
    c.platform = "linux-x64";
    c.sha256 = sha256_hex(bytes_of(library));
    c.vendor = std::move(vendor);
    return c;
}

// The interface JSON of a small sound module.
inline std::string interface_json(std::string_view module = "native/Acme/Delay") {
    std::string out = R"({"module":)";
    rovivev::json::append_string(out, module);
    out += R"(,"category":"delay","inputs":["In"],"outputs":[{"name":"Out","signal":"audio"}],)"
           R"("params":[{"name":"Time","min":0,"max":2,"default":0.5,"unit":"s","scaling":"lin"}],)"
           R"("source_hash":null})";
    return out;
}

// One build's header entry.
struct BuildEntry {
    std::string platform = "linux-x64";
    std::string file = "Delay.so";
    std::uint64_t size = 0;
    std::string sha256;
    std::optional<SignatureFile> signature;
};

inline std::string build_json(const BuildEntry& b) {
    std::string out = R"({"platform":)";
    rovivev::json::append_string(out, b.platform);
    out += R"(,"file":)";
    rovivev::json::append_string(out, b.file);
    out += R"(,"size":)" + std::to_string(b.size) + R"(,"sha256":)";
    rovivev::json::append_string(out, b.sha256);
    if (b.signature)
        out += R"(,"signature":)" + signature_json(*b.signature);
    out += '}';
    return out;
}

// A package header of format `format` with these builds.
inline std::string package_header(const std::vector<BuildEntry>& builds, std::uint32_t format = 1,
                                  std::string_view interface = {}) {
    std::string out = R"({"format":)" + std::to_string(format) + R"(,"abi":1,"interface":)";
    out += interface.empty() ? interface_json() : std::string(interface);
    out += R"(,"builds":[)";
    for (std::size_t i = 0; i < builds.size(); ++i)
        out += (i ? "," : "") + build_json(builds[i]);
    out += "]}";
    return out;
}

// A whole package with one signed build per library given (each for linux-x64).
inline std::string signed_package(const Signer& signer, const std::vector<std::string>& libraries,
                                  std::string_view module = "native/Acme/Delay") {
    std::vector<BuildEntry> entries;
    for (const std::string& lib : libraries) {
        BuildEntry e;
        e.size = lib.size();
        e.sha256 = sha256_hex(bytes_of(lib));
        e.signature = signer.sign(claims_for(lib, std::string(module)));
        entries.push_back(std::move(e));
    }
    return package(package_header(entries, 1, interface_json(module)), libraries);
}

} // namespace ruvazidiv::fixtures
