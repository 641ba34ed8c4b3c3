/*
 * Decides whether a library is the one its signature record describes. verify() hashes the library
 * and passes the digest to verify_claims(), which first has signed_by() check the signature over
 * the claims' canonical text and then compares the claims with this plugin, platform and digest.
 * The first failed check ends the work and gives its reason; an empty answer means success.
 */
#include "ruvazidiv/verify.hpp"
#include "ed25519.hpp"
#include "ruvazidiv/platform.hpp"
#include "text.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>

namespace ruvazidiv {

namespace {

// The 64 bytes of a signature in strict standard base64: padding required, no
// characters outside the alphabet (white space inside included), unused bits zero.
std::optional<std::array<std::uint8_t, 64>> decode_signature(std::string_view text) {
    std::array<std::uint8_t, 65> bytes{}; // one spare byte tells a longer signature apart
    std::size_t length = 0;
    // 64 bytes encode to 88 characters, two of them padding. A 65-byte result fits the buffer and
    // is refused by the length test; a longer one already fails in the decoder.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != 64)
        return std::nullopt;
    std::array<std::uint8_t, 64> signature{};
    std::copy_n(bytes.begin(), 64, signature.begin());
    return signature;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

} // namespace

Answer signed_by(const SignatureFile& record, std::span<const TrustedKey> keys) {
    const TrustedKey* key = nullptr;
    // The first key with the record's id decides; a later key with the same id isn't tried when
    // that one fails.
    for (const TrustedKey& k : keys)
        if (k.id == record.key) {
            key = &k;
            break;
        }
    if (!key)
        return rovivev::fail(std::string("it's signed with a key the plugin doesn't trust"));
    sodium_ready();
    // Tested ahead of the signature, so that a bad key isn't blamed on the record.
    if (crypto_core_ed25519_is_valid_point(key->key.data()) != 1)
        return rovivev::fail(std::string("a trusted key doesn't read"));
    // White space around the text, such as a final line break, is dropped here because the decoder
    // accepts none.
    auto signature = decode_signature(text::trim(record.signature));
    if (!signature)
        return rovivev::fail(std::string("its signature doesn't read"));
    switch (ed25519_check(key->key, *signature, record.claims.canonical())) {
    case Ed25519::verified:
        return {};
    case Ed25519::key_unreadable:
        return rovivev::fail(std::string("a trusted key doesn't read"));
    case Ed25519::mismatch:
        break;
    }
    return rovivev::fail(std::string("its signature doesn't match"));
}

Answer verify_claims(const SignatureFile& record, std::span<const TrustedKey> keys,
                     std::string_view sha256) {
    // The claims mean nothing until the signature holds, so this stays first.
    if (Answer signature = signed_by(record, keys); !signature)
        return signature;
    const Claims& claims = record.claims;
    if (claims.abi != native_abi)
        return rovivev::fail("it's signed for ABI " + std::to_string(claims.abi) +
                             ", this plugin loads " + std::to_string(native_abi));
    if (claims.platform != platform())
        return rovivev::fail("it's signed for " + claims.platform + ", this is " +
                             std::string(platform()));
    // Hex digits may differ in case: AB12 equals ab12.
    if (!same_ignoring_ascii_case(claims.sha256, sha256))
        return rovivev::fail(std::string("it isn't the file its signature is for"));
    if (!claims.vendor)
        return rovivev::fail(std::string("its signature doesn't say who makes it"));
    // A module name that doesn't split into maker and name is refused along with a vendor that
    // differs from the maker.
    auto parts = split_native(claims.module);
    if (!parts || !same_name(*claims.vendor, parts->maker))
        return rovivev::fail("it's signed as " + text::quoted(*claims.vendor) + "'s, but named " +
                             claims.module);
    return {};
}

Answer verify(std::span<const std::uint8_t> library, const SignatureFile& record,
              std::span<const TrustedKey> keys) {
    return verify_claims(record, keys, sha256_hex(library));
}

} // namespace ruvazidiv
