/*
 * Checks that a signed record is accepted for its library and that each kind of change gets its
 * own answer. signed_by looks at the key and signature alone, verify_claims adds the claims
 * against a given digest, and verify takes the library's bytes. The tables start from a good
 * record, change one or two things and compare the message, which also fixes the order of the
 * checks. The rest covers the hex, digest and name helpers and a record signed with openssl.
 */
#include "ruvazidiv/verify.hpp"
#include "ruvazidiv_fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace ruvazidiv {
namespace {

using fixtures::bytes_of;
using fixtures::claims_for;
using fixtures::Signer;

const std::string library = "the bytes of a module library";

// Turns success into none and a failure into its text, so one comparison in a table covers both
// outcomes.
std::optional<std::string> message_of(const Answer& a) {
    return a.ok() ? std::nullopt : std::optional(a.error());
}

TEST(Verify, SignedClaimsPass) {
    Signer acme("module-0000000a", 1);
    // The signer's key stands second, so the lookup has to go past an entry with another id.
    const std::vector<TrustedKey> keys = {Signer("module-0000000b", 2).trusted(), acme.trusted()};
    SignatureFile record = acme.sign(claims_for(library));
    EXPECT_TRUE(signed_by(record, keys).ok());
    EXPECT_TRUE(verify(bytes_of(library), record, keys).ok());
    EXPECT_TRUE(verify_claims(record, keys, sha256_hex(bytes_of(library))).ok());
}

TEST(Verify, SignedByAnswers) {
    Signer acme("module-0000000a", 1);
    const std::vector<TrustedKey> keys = {acme.trusted()};
    const SignatureFile good = acme.sign(claims_for(library));
    const std::string sig = good.signature;
    // 64 bytes make 88 base64 characters: 86 of data and two of padding. The cases below cut at 86
    // and index 85, so the test stops here if the length differs.
    ASSERT_EQ(sig.size(), 88u);
    const std::string untrusted = "it's signed with a key the plugin doesn't trust";
    const std::string unreadable = "its signature doesn't read";
    const std::string mismatch = "its signature doesn't match";

    std::array<std::uint8_t, 65> long_bytes{};
    struct Case {
        const char* what;
        // Gets copies of the good record and the key list and may alter either; an answer of none
        // means the result must still pass.
        std::function<void(SignatureFile&, std::vector<TrustedKey>&)> change;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"as signed", [](SignatureFile&, std::vector<TrustedKey>&) {}, std::nullopt},
        {"no keys", [](SignatureFile&, std::vector<TrustedKey>& k) { k.clear(); }, untrusted},
        {"id in other case",
         [](SignatureFile& f, std::vector<TrustedKey>&) { f.key = "MODULE-0000000A"; }, untrusted},
        {"unknown id and garbled signature",
         [](SignatureFile& f, std::vector<TrustedKey>&) {
             // Both the id and the signature are bad, and the answer is about the id: the key is
             // looked up before the signature is decoded.
             f.key = "module-ffffffff";
             f.signature = "!!";
         },
         untrusted},
        {"first key with the id decides",
         [](SignatureFile&, std::vector<TrustedKey>& k) {
             // Puts a different key under the same id ahead of the right one. The lookup stops at
             // the first match and doesn't try the second.
             k.insert(k.begin(), Signer("module-0000000a", 9).trusted());
         },
         mismatch},
        {"bad trusted key", [](SignatureFile&, std::vector<TrustedKey>& k) { k[0].key.fill(0xFF); },
         "a trusted key doesn't read"},
        {"line feed after",
         [&](SignatureFile& f, std::vector<TrustedKey>&) { f.signature = sig + "\n"; },
         std::nullopt},
        {"unicode white space around",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             // U+3000, a space and a tab before, U+00A0 and U+2028 after: trimming covers Unicode
             // white space, not just ASCII.
             f.signature = "\xE3\x80\x80 \t" + sig + "\xC2\xA0\xE2\x80\xA8";
         },
         std::nullopt},
        {"line break inside",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             // Only the ends are trimmed, so the same line feed that passes after the signature is
             // refused within it.
             f.signature = sig.substr(0, 40) + "\n" + sig.substr(40);
         },
         unreadable},
        {"no padding",
         [&](SignatureFile& f, std::vector<TrustedKey>&) { f.signature = sig.substr(0, 86); },
         unreadable},
        {"url alphabet",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             for (char& c : f.signature)
                 c = c == '+' ? '-' : c == '/' ? '_' : c;
             // A signature may happen to contain neither + nor /, which would leave it unchanged
             // and valid; a "-" is then forced in.
             if (f.signature == sig)
                 f.signature[0] = '-';
         },
         unreadable},
        {"unused bits set",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             // The last data character carries 4 bits of data and 2 unused.
             char& c = f.signature[85];
             const std::string alphabet =
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
             // A character's place in the alphabet is its 6-bit value, so this sets the lowest
             // bit: g (32) becomes h (33). The decoded bytes would be the same, yet the text is
             // refused, which leaves one spelling per signature.
             c = alphabet[alphabet.find(c) | 1];
         },
         unreadable},
        {"63 bytes",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             f.signature = fixtures::base64(std::span(long_bytes.data(), 63));
         },
         unreadable},
        {"65 bytes",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             // 65 bytes also encode to 88 characters, with one padding sign instead of two, so the
             // length of the text alone can't tell them from a signature.
             f.signature = fixtures::base64(long_bytes);
         },
         unreadable},
        {"empty", [&](SignatureFile& f, std::vector<TrustedKey>&) { f.signature = ""; },
         unreadable},
        {"vendor changed after signing",
         [](SignatureFile& f, std::vector<TrustedKey>&) { f.claims.vendor = "ACME"; }, mismatch},
        {"version changed after signing",
         [](SignatureFile& f, std::vector<TrustedKey>&) { f.claims.version = 2; }, mismatch},
        {"signature of other bytes",
         [&](SignatureFile& f, std::vector<TrustedKey>&) {
             // Well-formed and made with the right key, but over another text, so it decodes and
             // fails only at the comparison.
             f.signature = fixtures::base64(acme.sign_bytes("other"));
         },
         mismatch},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case keep one change from reaching the next.
        SignatureFile f = good;
        std::vector<TrustedKey> k = keys;
        c.change(f, k);
        EXPECT_EQ(message_of(signed_by(f, k)), c.answer) << c.what;
    }
}

TEST(Verify, ClaimChecksInOrder) {
    Signer acme("module-0000000a", 1);
    const std::vector<TrustedKey> keys = {acme.trusted()};
    const std::string sha = sha256_hex(bytes_of(library));
    std::string upper = sha;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wrong_digit = sha;
    // Picks a digit that surely differs from the one there, keeping the length at 64.
    wrong_digit[10] = wrong_digit[10] == '0' ? '1' : '0';
    const std::string not_the_file = "it isn't the file its signature is for";

    struct Case {
        const char* what;
        std::function<void(Claims&)> change;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"abi 2 and wrong platform",
         [](Claims& c) {
             // Two claims are wrong at once; the ABI is the one reported, so it is checked before
             // the platform.
             c.abi = 2;
             c.platform = "windows-x64";
         },
         "it's signed for ABI 2, this plugin loads 1"},
        {"wrong platform", [](Claims& c) { c.platform = "linux-arm64"; },
         "it's signed for linux-arm64, this is linux-x64"},
        {"platform in other case", [](Claims& c) { c.platform = "Linux-x64"; },
         "it's signed for Linux-x64, this is linux-x64"},
        {"upper-case digest", [&](Claims& c) { c.sha256 = upper; }, std::nullopt},
        {"one digit wrong", [&](Claims& c) { c.sha256 = wrong_digit; }, not_the_file},
        {"one digit missing", [&](Claims& c) { c.sha256 = sha.substr(1); }, not_the_file},
        {"no vendor", [](Claims& c) { c.vendor.reset(); },
         "its signature doesn't say who makes it"},
        {"vendor in other case",
         [](Claims& c) {
             // The vendor is compared with the middle part of the module name without regard to
             // case, so ACME and acme agree.
             c.vendor = "ACME";
             c.module = "native/acme/Delay";
         },
         std::nullopt},
        {"deeper kind", [](Claims& c) { c.module = "native/Acme/Sub/Delay"; },
         "it's signed as \"Acme\"'s, but named native/Acme/Sub/Delay"},
        {"faust kind", [](Claims& c) { c.module = "faust/Delay"; },
         "it's signed as \"Acme\"'s, but named faust/Delay"},
        {"vendor quoted in the message", [](Claims& c) { c.vendor = "Ac\"me\t"; },
         "it's signed as \"Ac\\\"me\\t\"'s, but named native/Acme/Delay"},
        {"empty vendor and maker",
         [](Claims& c) {
             // An empty vendor is still a vendor, unlike the none above, and equals the empty part
             // between the two slashes.
             c.vendor = "";
             c.module = "native//Delay";
         },
         std::nullopt},
        {"U+0130 lowers to i and a dot",
         [](Claims& c) {
             // Lower-casing makes this vendor longer, from 3 bytes to 4, so the names can't be
             // compared by their original lengths.
             c.vendor = "\xC4\xB0x";
             c.module = "native/i\xCC\x87x/Delay";
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        Claims claims = claims_for(library);
        c.change(claims);
        // Signed after the change, so the signature holds and the answer comes from the checks of
        // the claims.
        SignatureFile record = acme.sign(claims);
        EXPECT_EQ(message_of(verify_claims(record, keys, sha)), c.answer) << c.what;
    }
    // The signature comes first of all.
    Claims claims = claims_for(library);
    claims.abi = 2;
    SignatureFile record = acme.sign(claims);
    // Changed after signing, which breaks the signature. ABI 2 would give a message of its own,
    // but the mismatch is found first.
    record.claims.vendor = "ACME";
    EXPECT_EQ(message_of(verify_claims(record, keys, sha)), "its signature doesn't match");
}

TEST(Verify, LibraryBytesMustMatch) {
    Signer acme("module-0000000a", 1);
    const std::vector<TrustedKey> keys = {acme.trusted()};
    SignatureFile record = acme.sign(claims_for(library));
    // One added space changes the digest while the record and its signature stay good.
    EXPECT_EQ(message_of(verify(bytes_of(library + " "), record, keys)),
              "it isn't the file its signature is for");
}

TEST(Verify, HexAndSha256) {
    EXPECT_EQ(hex({}), "");
    // Small values show that each byte gives two digits: 0x0f becomes 0f, not f.
    const std::uint8_t some[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hex(some), "000fa5ff");
    EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(bytes_of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 1000 bytes fill 15 blocks of 64 and leave 40 over, so this input runs through several blocks
    // and a partial one.
    EXPECT_EQ(sha256_hex(bytes_of(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(Verify, SplitNative) {
    struct Case {
        const char* kind;
        std::optional<NativeName> parts;
    };
    // There must be exactly three parts, the first being native in lower case. Empty parts are
    // kept, and a fourth part gives none rather than joining the name.
    const Case cases[] = {
        {"native/Acme/Delay", NativeName{"Acme", "Delay"}},
        {"native//Delay", NativeName{"", "Delay"}},
        {"native/Acme/", NativeName{"Acme", ""}},
        {"native/Acme", std::nullopt},
        {"native/Acme/Sub/Delay", std::nullopt},
        {"Native/Acme/Delay", std::nullopt},
        {"native", std::nullopt},
        {"faust/Delay", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_native(c.kind), c.parts) << c.kind;
}

TEST(Verify, SameName) {
    EXPECT_TRUE(same_name("Acme", "aCME"));
    EXPECT_TRUE(same_name("\xC4\xB0", "i\xCC\x87")); // U+0130 becomes i and a dot above
    EXPECT_FALSE(same_name("\xC4\xB0", "i"));
    // A capital sigma at the end of a word lowers to U+03C2, elsewhere to U+03C3. The next line
    // expects no match with U+03C3 at the end, so names are lower-cased by position, not
    // case-folded.
    EXPECT_TRUE(same_name("\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82")); // ΣΑΣ, σας
    EXPECT_FALSE(same_name("\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"));
    EXPECT_FALSE(same_name("Acme ", "Acme"));
    EXPECT_TRUE(same_name("", ""));
}

// A record signed outside the system: openssl signed a canonical text written
// by hand (`openssl pkeyutl -sign -rawin`), and the record writes its claims
// with escaped slashes, in another order and with a member of its own.
TEST(Verify, RecordSignedByOpenssl) {
    auto read = [](const char* name) {
        std::ifstream in(std::string(KEL_TEST_SOURCE_DIR "/tests/fixtures/openssl/") + name, std::ios::binary);
        std::stringstream s;
        // A file that can't be opened leaves the text empty, which the check on the library below
        // catches.
        s << in.rdbuf();
        return s.str();
    };
    const std::string sig_text = read("Delay.sig");
    const std::string lib = read("Delay.so");
    const std::string canonical = read("canonical.txt");
    const std::string key_hex = read("public_key.hex");
    ASSERT_FALSE(lib.empty());
    // The id has to equal the key named in the record, or the lookup finds nothing. The zeroed
    // bytes are filled from the hex text, digits 2i and 2i + 1 giving byte i.
    TrustedKey key{"module-0penss1a", {}};
    for (std::size_t i = 0; i < 32; ++i)
        key.key[i] = static_cast<std::uint8_t>(std::stoi(key_hex.substr(2 * i, 2), nullptr, 16));
    const std::vector<TrustedKey> keys = {key};

    auto record = SignatureFile::from_json(sig_text);
    ASSERT_TRUE(record.ok()) << record.error();
    // Must agree byte for byte, since these are the bytes openssl signed. Compared ahead of the
    // signature, a difference shows up as text and not merely as a mismatch.
    EXPECT_EQ(record->claims.canonical(), canonical);
    EXPECT_EQ(message_of(verify(bytes_of(lib), *record, keys)), std::nullopt);

    SignatureFile changed = *record;
    changed.claims.vendor = "ACME";
    EXPECT_EQ(message_of(verify(bytes_of(lib), changed, keys)), "its signature doesn't match");
}

} // namespace
} // namespace ruvazidiv
