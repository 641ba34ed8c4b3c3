/*
 * Tests reading a bundle's index from bytes built in memory. Helpers make the JSON header and
 * plain packages, the fixtures wrap them in a bundle, and index_of() runs the reader on a file
 * descriptor. Because header and packages are passed separately, a test can declare sizes that
 * disagree with the bytes that follow. Tables of cases cover refusals with their messages and
 * unusual bundles that still read.
 */
#include "ruvazidiv/bundle.hpp"
#include "ruvazidiv_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace ruvazidiv {
namespace {

using ::testing::StartsWith;
namespace fx = fixtures;

const std::string not_a_bundle =
    "it isn't a module bundle (an .kelbundle file, which kelmod bundle makes)";

// The file object is named so that it outlives the read() call; a test that needs the bytes
// afterwards keeps its own copy.
rovivev::Result<BundleIndex, std::string> index_of(std::string_view bytes) {
    fx::MemFile file(bytes);
    return BundleIndex::read(file.fd());
}

// One element of the header's module list. The size is what the header claims, whether or not the
// package has that many bytes.
struct Entry {
    std::string module;
    std::uint64_t size;
};

// Pastes texts in as raw JSON members, and leaves out their comma too when they are empty. An
// entry m of size 5 with no texts gives {"format":2,"modules":[{"module":"m","size":5}]}.
std::string
bundle_header(const std::vector<Entry>& entries, std::uint32_t format = 2,
              std::string_view texts = R"("name":"Set","vendor":"Acme","version":"1")") {
    std::string out = R"({"format":)" + std::to_string(format) + ",";
    if (!texts.empty())
        out += std::string(texts) + ",";
    out += R"("modules":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += i ? "," : "";
        out += R"({"module":)";
        rovivev::json::append_string(out, entries[i].module);
        out += R"(,"size":)" + std::to_string(entries[i].size) + "}";
    }
    return out + "]}";
}

// A package with one build of `lib` for this platform, and nothing signed.
std::string plain_package(const std::string& lib, std::string_view module = "native/Acme/Delay") {
    fx::BuildEntry b;
    b.size = lib.size();
    b.sha256 = sha256_hex(fx::bytes_of(lib));
    return fx::package(fx::package_header({b}, 1, fx::interface_json(module)), {lib});
}

TEST(BundleFile, IndexesPackagesInPlace) {
    fx::Signer signer("module-0000000a", 1);
    const std::string first = fx::signed_package(signer, {"delay library"});
    const std::string second = plain_package("reverb library", "native/Acme/Reverb");
    const std::string gap(7, '\0');
    // The first entry's size takes in the 7 zero bytes after its package, so the second package
    // must be found by adding up entry sizes, not by where the first one's content ends.
    const std::string header = bundle_header(
        {{"native/Acme/Delay", first.size() + gap.size()}, {"native/Acme/Reverb", second.size()}});
    const std::string image = fx::bundle(header, {first + gap, second});
    auto index = index_of(image);
    ASSERT_TRUE(index.ok()) << index.error();
    EXPECT_EQ(index->name, "Set");
    EXPECT_EQ(index->vendor, "Acme");
    EXPECT_EQ(index->version, "1");
    ASSERT_EQ(index->packages.size(), 2u);
    EXPECT_EQ(index->packages[1].interface.module, "native/Acme/Reverb");
    // Build offsets count from the start of the bundle file.
    const IndexedBuild& delay = index->packages[0].builds.at(0);
    const IndexedBuild& reverb = index->packages[1].builds.at(0);
    EXPECT_EQ(image.substr(delay.offset, delay.size), "delay library");
    EXPECT_EQ(image.substr(reverb.offset, reverb.size), "reverb library");
    ASSERT_TRUE(delay.signature.has_value());
    // Compares the signed digest with the one in the index; the library bytes themselves aren't
    // hashed here.
    EXPECT_TRUE(verify_claims(*delay.signature, std::vector{signer.trusted()}, delay.sha256).ok());
}

TEST(BundleFile, Refusals) {
    const std::string pkg = plain_package("lib");
    std::string damaged = pkg;
    damaged[0] = 'X';
    const std::string header = bundle_header({{"native/Acme/Delay", pkg.size()}});
    // One entry over the limit, with size 0 and no package bytes behind it: the count has to be
    // refused before a package is looked at, or the message would be another.
    std::vector<Entry> too_many(1025, Entry{"m", 0});

    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // the whole message, or its start for JSON faults
    };
    // The header length L is judged before the header: 1,048,577 makes the file no bundle at all,
    // while 1,048,576 is allowed and fails later for want of bytes. An entry one byte short leaves
    // its build ending past the entry. Size 18,446,744,073,709,551,615 is the largest unsigned
    // 64-bit value, so adding it to a start position would wrap. In the last case the first entry
    // claims 3 bytes that aren't there, so b is read from 3 bytes inside the second package, where
    // no magic stands.
    const Case cases[] = {
        {"empty", "", not_a_bundle},
        {"shorter than 14 bytes", fx::bundle(header).substr(0, 13), not_a_bundle},
        {"a package", fx::package(header), not_a_bundle},
        {"L one past its cap", fx::preamble(fx::bundle_magic, 1'048'577) + header, not_a_bundle},
        {"L at its cap, file short", fx::preamble(fx::bundle_magic, 1'048'576) + header,
         "it's cut short"},
        {"L = 0", fx::bundle(""), "its header doesn't read: EOF while parsing a value at line 1"},
        {"trailing characters", fx::bundle(header + "\n]"),
         "its header doesn't read: trailing characters at line 2"},
        {"format 1", fx::bundle(bundle_header({}, 1)),
         "it's a bundle of format 1, which this doesn't read (another kelmod made it)"},
        {"no modules", fx::bundle(R"({"format":2})"),
         "its header doesn't read: missing field `modules`"},
        {"entry without size", fx::bundle(R"({"format":2,"modules":[{"module":"m"}]})"),
         "its header doesn't read: missing field `size`"},
        {"repeated key", fx::bundle(R"({"format":2,"name":"a","name":"a","modules":[]})"),
         "its header doesn't read: duplicate field `name`"},
        {"fractional size", fx::bundle(R"({"format":2,"modules":[{"module":"m","size":1e3}]})"),
         "its header doesn't read: invalid type: floating point `1e3`, expected u64"},
        {"short array header", fx::bundle(R"([2,"n","v","1"])"),
         "its header doesn't read: invalid length 4, expected struct BundleHeader with 5 elements"},
        {"1025 entries", fx::bundle(bundle_header(too_many)), "it has more than 1024 modules"},
        {"damaged package magic",
         fx::bundle(bundle_header({{"native/Acme/Delay", damaged.size()}}), {damaged}),
         "native/Acme/Delay: it isn't a module file (an .ruvazidiv, which kelmod makes)"},
        {"package cut short",
         fx::bundle(bundle_header({{"native/Acme/Delay", pkg.size()}}), {pkg.substr(0, 20)}),
         "native/Acme/Delay: it's cut short"},
        {"entry too small for its builds",
         fx::bundle(bundle_header({{"native/Acme/Delay", pkg.size() - 1}}), {pkg}),
         "native/Acme/Delay: its builds run past its file"},
        {"entry size that would wrap the position",
         fx::bundle(bundle_header({{"native/Acme/Delay", 18'446'744'073'709'551'615u}}), {pkg}),
         "native/Acme/Delay: its builds run past its file"},
        {"second entry past the first's gap",
         fx::bundle(bundle_header({{"a", pkg.size() + 3}, {"b", pkg.size()}}), {pkg, pkg}),
         "b: it isn't a module file (an .ruvazidiv, which kelmod makes)"},
    };
    for (const Case& c : cases) {
        auto r = index_of(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_THAT(r.error(), StartsWith(c.message)) << c.what;
    }
}

// Positions beyond the largest file offset fail as a seek, never wrapping.
TEST(BundleFile, PositionPastTheLargestOffset) {
    const std::string pkg = plain_package("lib");
    const std::uint64_t huge = 9'223'372'036'854'775'807u; // the largest off_t
    // The huge entry starts after the header, so its end passes the largest offset but still fits
    // in an unsigned 64-bit number. The package in a reads well, being far smaller than its entry;
    // the seek for b then fails.
    const std::string image = fx::bundle(bundle_header({{"a", huge}, {"b", pkg.size()}}), {pkg});
    auto r = index_of(image);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::strerror(EINVAL));
}

TEST(BundleFile, Accepted) {
    const std::string pkg = plain_package("lib");
    std::string padded = bundle_header({});
    // JSON allows spaces after the value, so padding brings the header to exactly the cap without
    // changing what it says.
    padded.resize(1'048'576, ' ');
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t packages;
    };
    // The second case is used again by its index below, so it has to keep its place. The later
    // ones show that spare bytes, a header in array form and unknown keys at both levels do no
    // harm.
    const Case cases[] = {
        {"L at its cap", fx::bundle(padded), 0},
        {"no modules", fx::bundle(bundle_header({}, 2, "")), 0},
        {"bytes after the last package",
         fx::bundle(bundle_header({{"m", pkg.size()}}), {pkg, "xx"}), 1},
        {"array header",
         fx::bundle(R"([2,"n","v","1",[["m",)" + std::to_string(pkg.size()) + "]]]", {pkg}), 1},
        {"unknown keys",
         fx::bundle(R"({"x":{"y":[]},"format":2,"modules":[{"module":"m","size":)" +
                        std::to_string(pkg.size()) + R"(,"z":0}]})",
                    {pkg}),
         1},
    };
    for (const Case& c : cases) {
        auto r = index_of(c.bytes);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        EXPECT_EQ(r->packages.size(), c.packages) << c.what;
    }
    // The loop has already asserted that these bytes read, so the result is used without a test.
    // Texts left out of the header come back empty.
    auto texts = index_of(cases[1].bytes);
    EXPECT_EQ(texts->name, "");
    EXPECT_EQ(texts->vendor, "");
    EXPECT_EQ(texts->version, "");
}

TEST(BundleFile, ReadsAsManyEntriesAsAllowed) {
    // 1024 entries each pointing at a package with no builds.
    const std::string empty_pkg = fx::package(fx::package_header({}));
    // The entries share the name m, so this also shows that repeated names aren't refused.
    std::vector<Entry> entries(1024, Entry{"m", empty_pkg.size()});
    std::vector<std::string> packages(1024, empty_pkg);
    auto r = index_of(fx::bundle(bundle_header(entries), packages));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->packages.size(), 1024u);
}

} // namespace
} // namespace ruvazidiv
