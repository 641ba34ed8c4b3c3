// The Ed25519 check against the RFC 8032 section 7.1 vectors, and the same
// vectors with one bit flipped anywhere or with a non-canonical S.

#include "ed25519.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <array>
#include <string>
#include <vector>

namespace ruvazidiv {
namespace {

// Takes two digits per byte, so "af82" gives 0xAF, 0x82. The i + 1 < h.size() test drops an odd
// last digit and gives an empty vector for empty text. std::stoi throws when a pair doesn't start
// with a hex digit.
std::vector<std::uint8_t> from_hex(std::string_view h) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

// All fields but the name are hex text: a 32-byte seed, a 32-byte public key, a message of any
// length and a 64-byte signature, R in its first half and S in its second.
struct Vector {
    const char* name;
    const char* secret;
    const char* key;
    const char* message;
    const char* signature;
};

const Vector vectors[] = {
    {"TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc)", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b589"
     "09351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

struct Parts {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 64> signature{};
    std::string message;
};

// The copies go into fixed arrays with no bounds check, so a vector's key may have at most 64 hex
// digits and its signature at most 128. Shorter text would leave zero bytes at the end.
Parts parts_of(const Vector& v) {
    Parts p;
    auto key = from_hex(v.key);
    auto sig = from_hex(v.signature);
    auto msg = from_hex(v.message);
    std::copy(key.begin(), key.end(), p.key.begin());
    std::copy(sig.begin(), sig.end(), p.signature.begin());
    p.message.assign(msg.begin(), msg.end());
    return p;
}

// Folds every result other than verified into false, so a key that can't be read and a signature
// that doesn't match look alike here. A test that cares which one it was calls ed25519_check
// itself.
bool accepted(const Parts& p) {
    return ed25519_check(p.key, p.signature, p.message) == Ed25519::verified;
}

TEST(Ed25519, VectorsVerify) {
    for (const Vector& v : vectors) {
        Parts p = parts_of(v);
        EXPECT_TRUE(accepted(p)) << v.name;
        // The vector's public key and signature are those its secret seed makes.
        std::array<std::uint8_t, 32> key{};
        std::array<std::uint8_t, 64> secret{};
        // The temporary from from_hex lives until the end of this statement, so its data() pointer
        // holds for the whole call.
        crypto_sign_seed_keypair(key.data(), secret.data(), from_hex(v.secret).data());
        EXPECT_EQ(key, p.key) << v.name;
        std::array<std::uint8_t, 64> sig{};
        // Ed25519 signing is deterministic, so the result can be compared byte for byte with the
        // vector. The length output may be null because a signature is always 64 bytes.
        crypto_sign_detached(sig.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(p.message.data()),
                             p.message.size(), secret.data());
        EXPECT_EQ(sig, p.signature) << v.name;
    }
}

TEST(Ed25519, AnyFlippedBitIsRefused) {
    for (const Vector& v : vectors) {
        const Parts good = parts_of(v);
        // Samples bytes 0, 7, 14 up to 63: the first five fall in R, the other five in S. The bit
        // moves with the byte, so byte 7 has bit 7 flipped and byte 14 bit 6.
        for (std::size_t byte = 0; byte < 64; byte += 7) {
            Parts p = good;
            p.signature[byte] ^= static_cast<std::uint8_t>(1u << (byte % 8)); // R, then S
            EXPECT_FALSE(accepted(p)) << v.name << " signature byte " << byte;
        }
        for (std::size_t byte = 0; byte < 32; byte += 5) {
            Parts p = good;
            p.key[byte] ^= static_cast<std::uint8_t>(1u << (byte % 8));
            EXPECT_FALSE(accepted(p)) << v.name << " key byte " << byte;
        }
        Parts p = good;
        // back() needs at least one character, so the empty message of TEST 1 grows by a NUL byte
        // instead of having a bit flipped.
        if (p.message.empty())
            p.message = std::string(1, '\0');
        else
            p.message.back() = static_cast<char>(p.message.back() ^ 1);
        EXPECT_FALSE(accepted(p)) << v.name << " message";
    }
}

TEST(Ed25519, NonCanonicalSIsRefused) {
    // L, the order of the group, little-endian.
    const auto order = from_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    for (const Vector& v : vectors) {
        Parts p = parts_of(v);
        unsigned carry = 0;
        // Adds L to S in place, lowest byte first. For TEST 1, 0x5f + 0xed = 0x14c stores 0x4c and
        // carries 1. L times the base point is the identity, so S + L meets the same curve
        // equation as S, and only a check that S is below L can refuse it.
        for (std::size_t i = 0; i < 32; ++i) {
            unsigned sum = p.signature[32 + i] + order[i] + carry;
            p.signature[32 + i] = static_cast<std::uint8_t>(sum);
            carry = sum >> 8;
        }
        ASSERT_EQ(carry, 0u) << v.name; // S + L still fits in 32 bytes
        EXPECT_FALSE(accepted(p)) << v.name;
    }
}

TEST(Ed25519, KeyThatIsNoPointDoesNotRead) {
    Parts p = parts_of(vectors[0]);
    // y = 2 has no x on the curve.
    p.key.fill(0);
    // The key holds y little-endian with the sign of x in its top bit, so a 2 in the first byte
    // and zeros after it mean y = 2, sign clear.
    p.key[0] = 2;
    EXPECT_EQ(ed25519_check(p.key, p.signature, p.message), Ed25519::key_unreadable);
}

} // namespace
} // namespace ruvazidiv
