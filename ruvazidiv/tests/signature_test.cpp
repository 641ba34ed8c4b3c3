/*
 * Reads signature records from JSON and compares their members, the canonical text of their claims
 * and the error messages with fixed expectations. Good input goes through read_ok, mostly wrapped
 * by record_with, while refusals are taken from SignatureFile::from_json directly to look at the
 * error. No signature is checked here, so short texts such as "x" will do for one.
 */
#include "ruvazidiv/signature.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ruvazidiv {
namespace {

using ::testing::HasSubstr;

const char* const sha = "27058318ba5d5b674cb92b78489e1f8e8e002a1e4f37012010cb82d78bc9d932";

// The claims go in unquoted and unchecked, so a case can pass something that isn't an object, such
// as 5, and still have a well-formed record around it.
std::string record_with(std::string_view claims) {
    return R"({"claims":)" + std::string(claims) + R"(,"key":"module-00000001","signature":"x"})";
}

// A failed read is reported with its text and error, then an empty record comes back, so the
// caller's comparisons fail in turn instead of dereferencing a result without a value.
SignatureFile read_ok(std::string_view text) {
    auto r = SignatureFile::from_json(text);
    EXPECT_TRUE(r.ok()) << text << "\n -> " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : SignatureFile{};
}

TEST(SignatureRecord, ReadsAllMembers) {
    SignatureFile f = read_ok(
        record_with(R"({"abi":1,"module":"native/Acme/Delay","platform":"linux-x64","sha256":"AB",)"
                    R"("source_hash":"h","version":7,"vendor":"Acme"})"));
    EXPECT_EQ(f.key, "module-00000001");
    EXPECT_EQ(f.signature, "x");
    EXPECT_EQ(f.claims.abi, 1u);
    EXPECT_EQ(f.claims.module, "native/Acme/Delay");
    EXPECT_EQ(f.claims.platform, "linux-x64");
    EXPECT_EQ(f.claims.sha256, "AB");
    EXPECT_EQ(f.claims.source_hash, "h");
    EXPECT_EQ(f.claims.version, 7u);
    EXPECT_EQ(f.claims.vendor, "Acme");
}

TEST(SignatureRecord, CanonicalText) {
    struct Case {
        std::string claims; // JSON
        std::string canonical;
    };
    // Has no outer braces, so a case can add members after it. Its order of members is the one
    // canonical text keeps.
    const std::string base =
        std::string(R"("abi":1,"module":"native/Acme/Delay","platform":"linux-x64","sha256":")") +
        sha + "\"";
    // An absent source hash or version is written as null, while an absent vendor is left out
    // altogether. A version of 0 counts as present and stays 0; 4294967295 is the largest value a
    // u32 holds.
    const Case cases[] = {
        // Escaped slashes decode; members in another order and unknown members
        // leave the text as it is.
        {std::string(R"({"vendor":"Acme","extra":[1,{"a":2}],"sha256":")") + sha +
             R"(","platform":"linux-x64","module":"native\/Acme\/Delay","abi":1})",
         "{" + base + R"(,"source_hash":null,"version":null,"vendor":"Acme"})"},
        {"{" + base + R"(,"source_hash":null,"version":null,"vendor":null})",
         "{" + base + R"(,"source_hash":null,"version":null})"},
        {"{" + base + R"(,"version":0})", "{" + base + R"(,"source_hash":null,"version":0})"},
        {"{" + base + R"(,"source_hash":"5250916ed3b6d443","version":4294967295})",
         "{" + base + R"(,"source_hash":"5250916ed3b6d443","version":4294967295})"},
        // Upper-case digits stay as written.
        {R"({"abi":0,"module":"m","platform":"p","sha256":"ABCDEF"})",
         R"({"abi":0,"module":"m","platform":"p","sha256":"ABCDEF","source_hash":null,"version":null})"},
        // Only the needed escapes: control characters, quote and backslash;
        // slash, U+007F and non-ASCII raw.
        {R"({"abi":1,"module":"a\tb\u001f\b\f\n\r\"\\\/\u007f\u00e9\ud83c\udfb9","platform":"p","sha256":"s","vendor":"\u0000"})",
         "{\"abi\":1,\"module\":\"a\\tb\\u001f\\b\\f\\n\\r\\\"\\\\/\x7f\xC3\xA9\xF0\x9F\x8E\xB9\","
         "\"platform\":\"p\",\"sha256\":\"s\",\"source_hash\":null,\"version\":null,"
         "\"vendor\":\"\\u0000\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_ok(record_with(c.claims)).claims.canonical(), c.canonical) << c.claims;
}

TEST(SignatureRecord, ArrayForms) {
    // Elements are taken by position: ABI, module, platform, digest, source hash, version, vendor.
    // Here null is the source hash, 2 is the version, and the list ends before the vendor, which
    // therefore reads as none.
    SignatureFile f = read_ok(R"([[1,"native/Acme/Delay","linux-x64","ab",null,2],"k","s"])");
    EXPECT_EQ(f.claims.version, 2u);
    EXPECT_EQ(f.claims.vendor, std::nullopt);
    f = read_ok(R"([[1,"m","p","ab",null,null,"Acme"],"k","s"])");
    EXPECT_EQ(f.claims.vendor, "Acme");
    // As an array the source hash and version must stand, even as null.
    EXPECT_FALSE(SignatureFile::from_json(R"([[1,"m","p","ab"],"k","s"])").ok());
}

TEST(SignatureRecord, WhiteSpaceAroundTheRecordReads) {
    EXPECT_TRUE(SignatureFile::from_json(
                    " \n" + record_with(R"({"abi":1,"module":"m","platform":"p","sha256":"s"})") +
                    "\r\n\t ")
                    .ok());
}

TEST(SignatureRecord, Refusals) {
    // Valid by itself, so the cases that use it fail for a fault outside the claims.
    const std::string claims = R"({"abi":1,"module":"m","platform":"p","sha256":"s"})";
    struct Case {
        std::string text;
        std::string fault;
    };
    // Numbers with a fraction or an exponent are refused even when whole, and 4294967296 is one
    // past the u32 range. With several members absent the message names abi, the first in order. A
    // repeated key is refused even with the same value.
    const Case cases[] = {
        {record_with(R"({"abi":1.0,"module":"m","platform":"p","sha256":"s"})"),
         "invalid type: floating point `1.0`, expected u32"},
        {record_with(R"({"abi":-1,"module":"m","platform":"p","sha256":"s"})"), "u32"},
        {record_with(R"({"abi":4294967296,"module":"m","platform":"p","sha256":"s"})"), "u32"},
        {record_with(R"({"abi":1e0,"module":"m","platform":"p","sha256":"s"})"), "u32"},
        {record_with(R"({"abi":1,"module":"m","platform":"p","sha256":"s","version":1.5})"), "u32"},
        {record_with(R"({"abi":1,"module":"m","platform":"p"})"), "missing field `sha256`"},
        {record_with(R"({"module":"m"})"), "missing field `abi`"},
        {record_with("5"), "expected struct Claims"},
        {R"({"claims":)" + claims + R"(,"key":"a","key":"a","signature":"s"})",
         "duplicate field `key`"},
        {R"({"claims":)" + claims + R"(,"signature":"s"})", "missing field `key`"},
        {"[]", "struct SignatureFile"},
        {"\"record\"", "expected struct SignatureFile"},
        {record_with(claims) + "x", "trailing characters"},
        {record_with(claims) + record_with(claims), "trailing characters"},
        {"", "EOF while parsing a value"},
    };
    for (const Case& c : cases) {
        auto r = SignatureFile::from_json(c.text);
        // Ends the test if a case reads after all, since the next lines need an error to look at.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_THAT(r.error(), HasSubstr(c.fault)) << c.text;
        EXPECT_THAT(r.error(), HasSubstr(" at line ")) << c.text;
    }
}

} // namespace
} // namespace ruvazidiv
