/*
 * Hashes bytes with libsodium, which sodium_ready has to set up first, and writes bytes as
 * hexadecimal text.
 */
#include "ed25519.hpp"
#include "ruvazidiv/verify.hpp"

#include <sodium.h>

namespace ruvazidiv {

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The high half goes first and zeros are kept, so the byte 0x0A gives "0a".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    sodium_ready();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return hex(digest);
}

} // namespace ruvazidiv
