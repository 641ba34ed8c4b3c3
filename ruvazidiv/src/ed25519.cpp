#include "ed25519.hpp"

#include <sodium.h>

namespace ruvazidiv {

void sodium_ready() {
    // sodium_init fails only when no random source exists, which checking and
    // hashing do not use; it is safe to call from several threads.
    [[maybe_unused]] static const int ready = sodium_init();
}

Ed25519 ed25519_check(const std::array<std::uint8_t, 32>& key,
                      std::span<const std::uint8_t, 64> signature, std::string_view message) {
    sodium_ready();
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1)
        return Ed25519::key_unreadable;
    if (crypto_sign_verify_detached(signature.data(),
                                    reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), key.data()) != 0)
        return Ed25519::mismatch;
    return Ed25519::verified;
}

} // namespace ruvazidiv
