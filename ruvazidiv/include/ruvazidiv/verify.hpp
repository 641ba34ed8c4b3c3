#pragma once

// Whether a native module build may be trusted: its claims carry a valid
// Ed25519 signature by a trusted key, fit this system, describe the library's
// bytes and name a maker that matches the module kind. Every answer is success
// or one short sentence about the library.

#include "ruvazidiv/names.hpp"
#include "ruvazidiv/signature.hpp"

#include "rovivev/result.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ruvazidiv {

// One trusted signing key.
struct TrustedKey {
    std::string id;                   // matched byte for byte against a record's "key"
    std::array<std::uint8_t, 32> key; // Ed25519 public key (compressed Edwards point)
    bool operator==(const TrustedKey&) const = default;
};

// Success, or the message saying why not.
using Answer = rovivev::Result<void, std::string>;

// The native C interface version this system loads.
inline constexpr std::uint32_t native_abi = 1;

// The record's claims are signed by the first key in `keys` with its id.
Answer signed_by(const SignatureFile& record, std::span<const TrustedKey> keys);
// signed_by, then the claims fit this system, describe the library whose
// SHA-256 text is `sha256`, and name a maker matching the module kind.
Answer verify_claims(const SignatureFile& record, std::span<const TrustedKey> keys,
                     std::string_view sha256);
// verify_claims with the SHA-256 of `library`.
Answer verify(std::span<const std::uint8_t> library, const SignatureFile& record,
              std::span<const TrustedKey> keys);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
// Two lower-case hexadecimal digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);

} // namespace ruvazidiv
