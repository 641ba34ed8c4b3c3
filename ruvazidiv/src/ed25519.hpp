#pragma once

// The Ed25519 signature check under one public key.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ruvazidiv {

enum class Ed25519 : std::uint8_t { verified, key_unreadable, mismatch };

// Checks a 64-byte signature of `message` under a 32-byte public key. A key
// that is not a valid point of the prime-order group does not read; libsodium
// also refuses small-order R and a non-canonical S as a mismatch.
Ed25519 ed25519_check(const std::array<std::uint8_t, 32>& key,
                      std::span<const std::uint8_t, 64> signature, std::string_view message);

// Makes sure libsodium has picked its implementations; cheap after the first call.
void sodium_ready();

} // namespace ruvazidiv
