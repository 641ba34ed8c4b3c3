/*
 * Checks the reading of a package's index: a 14-byte preamble with a magic and the header length
 * H, then a JSON header that lists the builds, whose bytes follow in order. The fixtures write
 * images as strings, index_of puts them in a memory file, and PackageIndex::read returns the index
 * or a message. The tests cover where each build starts and ends, how a build is chosen by
 * platform tag, the caps on header, build count and build size, and which fault is reported when
 * several could be. The last test covers the platform tags and their display names.
 */
#include "ruvazidiv/package.hpp"
#include "ruvazidiv/platform.hpp"
#include "ruvazidiv_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace ruvazidiv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fx = fixtures;

const std::string not_a_package = "it isn't a module file (an .ruvazidiv, which kelmod makes)";

// The memory file closes on return, so callers use the index after its descriptor is gone. The
// start argument is only passed on: the package still begins at byte 0 of the memory file,
// whatever start says.
rovivev::Result<PackageIndex, std::string> index_of(std::string_view bytes,
                                                    std::uint64_t start = 0) {
    fx::MemFile file(bytes);
    return PackageIndex::read(file.fd(), start);
}

// Spaces after the JSON are allowed, so a header can be brought to an exact H. resize would also
// cut a header longer than the length, so the length must be at least the header's own.
std::string header_padded(std::string header, std::size_t length) {
    header.resize(length, ' ');
    return header;
}

// The digest is deliberately no hex text: tests that index these builds with success show that
// reading a header doesn't check the digest's form. The entry carries no signature.
fx::BuildEntry build(std::string file, std::uint64_t size, std::string platform = "linux-x64") {
    fx::BuildEntry b;
    b.file = std::move(file);
    b.size = size;
    b.platform = std::move(platform);
    b.sha256 = "not hexadecimal";
    return b;
}

TEST(PackageFile, IndexesAWholePackage) {
    fx::Signer signer("module-0000000a", 1);
    const std::string lib = "library bytes";
    const std::string image = fx::signed_package(signer, {lib});
    auto index = index_of(image);
    ASSERT_TRUE(index.ok()) << index.error();
    EXPECT_EQ(index->abi, 1u);
    EXPECT_EQ(index->interface.module, "native/Acme/Delay");
    EXPECT_EQ(index->meta, Meta{});
    ASSERT_EQ(index->builds.size(), 1u);
    const IndexedBuild& b = index->builds[0];
    EXPECT_EQ(b.file, "Delay.so");
    EXPECT_EQ(b.sha256, sha256_hex(fx::bytes_of(lib)));
    ASSERT_TRUE(b.signature.has_value());
    // Uses the digest and signature as they came out of the index, so the whole path from signing
    // through JSON and back is covered.
    EXPECT_TRUE(verify_claims(*b.signature, std::vector{signer.trusted()}, b.sha256).ok());
    // With start 0 the offset is a position in the image itself, so it must cut out the library's
    // bytes exactly, and the end of the last build must be the end of the image.
    EXPECT_EQ(image.substr(b.offset, b.size), lib);
    EXPECT_EQ(index->end(0), image.size());
}

TEST(PackageFile, ReadsExactlyThePreambleAndHeader) {
    const std::string header = fx::package_header({build("a.so", 3)});
    fx::MemFile file(fx::package(header, {"xyz"}) + "trailing bytes");
    ASSERT_TRUE(PackageIndex::read(file.fd(), 0).ok());
    // Asks for the position without moving it. It must stand on the first build byte, 14 + H, so a
    // reader that buffers ahead would fail here although the index it returns is right.
    EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(14 + header.size()));
}

TEST(PackageFile, OffsetsCountFromStart) {
    // H = 50: the header in array form, padded with spaces.
    const std::string text = R"([1,1,["m"],[],[["p","a",10,""],["p","b",20,""]]])";
    ASSERT_LE(text.size(), 50u);
    auto index = index_of(fx::package(header_padded(text, 50)), 100);
    ASSERT_TRUE(index.ok()) << index.error();
    ASSERT_EQ(index->builds.size(), 2u);
    // The first build starts at start + preamble + H = 100 + 14 + 50 = 164. Each later one starts
    // where the one before ends: 164 + 10 = 174, and 174 + 20 = 194 is the end.
    EXPECT_EQ(index->builds[0].offset, 164u);
    EXPECT_EQ(index->builds[1].offset, 174u);
    EXPECT_EQ(index->end(100), 194u);
    // With no builds there is nothing to measure from, so the end is the start that was passed in.
    EXPECT_EQ(PackageIndex{}.end(100), 100u);
}

TEST(PackageFile, BuildForMatchesTagsExactly) {
    auto index = index_of(fx::package(fx::package_header(
        {build("arm.so", 1, "linux-arm64"), build("first.so", 2), build("second.so", 3)})));
    ASSERT_TRUE(index.ok()) << index.error();
    ASSERT_NE(index->build_for(platform()), nullptr);
    // Two builds carry this tag and the first in header order wins. The second is not an error and
    // stays in the list, as the count of three below shows.
    EXPECT_EQ(index->build_for("linux-x64")->file, "first.so");
    EXPECT_EQ(index->build_for("linux-arm64")->file, "arm.so");
    EXPECT_EQ(index->build_for("Linux-x64"), nullptr);
    EXPECT_EQ(index->build_for("macos-universal"), nullptr);
    EXPECT_EQ(index->builds.size(), 3u);
}

TEST(PackageFile, Refusals) {
    const std::string good = fx::package_header({build("a.so", 1)});
    std::string bad_magic = fx::package(good);
    // Flipping 0x20 turns the A at index 3 into a lower-case a, so the magic must match by case.
    // The line feed at index 9 is part of the magic as well.
    bad_magic[3] ^= 0x20;
    std::string bad_newline = fx::package(good);
    bad_newline[9] = '\r';
    std::vector<fx::BuildEntry> six(6, build("a.so", 1));
    // 16,777,217 is 16 x 1024 x 1024 + 1, one byte over the size cap. Six such builds break two
    // rules at once, and the message expected below is the one about the count, so the count is
    // checked first.
    std::vector<fx::BuildEntry> six_large(6, build("a.so", 16'777'217));
    std::vector<fx::BuildEntry> five(5, build("a.so", 1));

    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // the whole message, or its start for JSON faults
    };
    // The cases also fix which fault wins. An H over 262,144 is refused as no module file, while
    // an H at the cap with too few bytes behind it is cut short. Fields are read before the format
    // is judged, so format 2 without abi reports the missing abi. 4294967296 is 2^32, too large
    // for a 32-bit format, and so a JSON fault. Of two builds that are too large, the first is
    // named.
    const Case cases[] = {
        {"empty", "", not_a_package},
        {"13 bytes", fx::package(good).substr(0, 13), not_a_package},
        {"magic", bad_magic, not_a_package},
        {"magic's line feed", bad_newline, not_a_package},
        {"a bundle", fx::bundle(good), not_a_package},
        {"H one past its cap", fx::preamble(fx::package_magic, 262'145) + good, not_a_package},
        {"H at its cap, file short", fx::preamble(fx::package_magic, 262'144) + good,
         "it's cut short"},
        {"ends inside the header", fx::package(good).substr(0, 30), "it's cut short"},
        {"H = 0", fx::package(""), "its header doesn't read: EOF while parsing a value at line 1"},
        {"format 2", fx::package(fx::package_header({build("a.so", 1)}, 2)),
         "it's a module file of format 2, which this doesn't read (a newer kelmod made it)"},
        {"format 2 without abi",
         fx::package(R"({"format":2,"interface":{"module":"m"},"builds":[]})"),
         "its header doesn't read: missing field `abi`"},
        {"format 4294967296",
         fx::package(R"({"format":4294967296,"abi":1,"interface":{"module":"m"},"builds":[]})"),
         "its header doesn't read: invalid value: integer `4294967296`"},
        {"fractional size",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"builds":[)"
                     R"({"platform":"p","file":"f","size":1.0,"sha256":"s"}]})"),
         "its header doesn't read: invalid type: floating point `1.0`, expected u64"},
        {"negative size",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"builds":[)"
                     R"({"platform":"p","file":"f","size":-1,"sha256":"s"}]})"),
         "its header doesn't read: invalid value: integer `-1`"},
        {"builds null",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"builds":null})"),
         "its header doesn't read: invalid type: null"},
        {"meta null",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"meta":null,"builds":[]})"),
         "its header doesn't read: invalid type: null, expected struct Meta"},
        {"missing keys named in order", fx::package(R"({"abi":1,"builds":[]})"),
         "its header doesn't read: missing field `format`"},
        {"build without file",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"builds":[)"
                     R"({"platform":"p","sha256":"s"}]})"),
         "its header doesn't read: missing field `file`"},
        {"interface fault",
         fx::package(fx::package_header({}, 1, R"({"module":"m","inputs":[1]})")),
         "its header doesn't read: data did not match any variant of untagged enum Input"},
        {"signature fault",
         fx::package(R"({"format":1,"abi":1,"interface":{"module":"m"},"builds":[)"
                     R"({"platform":"p","file":"f","size":1,"sha256":"s","signature":{}}]})"),
         "its header doesn't read: missing field `claims`"},
        {"repeated key",
         fx::package(R"({"format":1,"format":1,"abi":1,"interface":{"module":"m"},"builds":[]})"),
         "its header doesn't read: duplicate field `format`"},
        {"not UTF-8", fx::package("{\"format\":1,\"abi\":1,\"x\":\"\xff\"}"),
         "its header doesn't read: "},
        {"trailing character", fx::package(good + " x"),
         "its header doesn't read: trailing characters"},
        {"six builds", fx::package(fx::package_header(six)),
         "it has more builds than there are platforms"},
        {"six large builds", fx::package(fx::package_header(six_large)),
         "it has more builds than there are platforms"},
        {"a build one byte too large",
         fx::package(fx::package_header(
             {build("a.so", 1), build("big.so", 16'777'217), build("bigger.so", 16'777'218)})),
         "big.so is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        auto r = index_of(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        // JSON faults end with a position that most cases leave out, so only the start is
        // compared. Where the expected text stops after "doesn't read: ", the kind of fault is
        // left open.
        EXPECT_THAT(r.error(), StartsWith(c.message)) << c.what;
    }
    // Five is the largest count that reads. All five share one platform tag, so the cap counts
    // entries and doesn't ask for different platforms.
    EXPECT_TRUE(index_of(fx::package(fx::package_header(five))).ok());
}

TEST(PackageFile, FaultPositionsCountWithinTheHeader) {
    auto r = index_of(fx::package("{\n\"format\":1,\n\"abi\":x}"));
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error(), StartsWith("its header doesn't read: "));
    EXPECT_EQ(r.error(), "its header doesn't read: expected value at line 3 column 7");
}

TEST(PackageFile, Accepted) {
    const std::string largest = header_padded(fx::package_header({build("a.so", 1)}), 262'144);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The checks after the loop pick cases[2] and cases[3] by position, so a new case belongs at
    // the end. The last case lists a build of 99 bytes with none in the file and still reads:
    // sizes are not compared with the file's length.
    const Case cases[] = {
        {"H at its cap", fx::package(largest)},
        {"white space around the header",
         fx::package(" \t\r\n" + fx::package_header({build("a.so", 1)}) + "\n\t\r ")},
        {"unknown keys and meta",
         fx::package(
             R"({"x":[{}],"format":1,"abi":7,"interface":{"module":"m"},)"
             R"("meta":{"version":"1.2","license":"MIT","y":null},"builds":[)"
             R"({"platform":"p","file":"f","size":16777216,"sha256":"s","signature":null,"z":1}]})")},
        {"array forms", fx::package(R"([1,7,{"module":"m"},["1.2","d"],[["p","f",3,"s"]]])")},
        {"builds past the end of the file", fx::package(fx::package_header({build("a.so", 99)}))},
    };
    for (const Case& c : cases) {
        auto r = index_of(c.bytes);
        EXPECT_TRUE(r.ok()) << c.what << ": " << (r.ok() ? "" : r.error());
    }
    auto meta = index_of(cases[2].bytes);
    ASSERT_TRUE(meta.ok());
    EXPECT_EQ(meta->abi, 7u);
    // Members of meta that the header leaves out read as empty strings, and the unknown key y is
    // skipped even with a null value.
    EXPECT_EQ(meta->meta, (Meta{"1.2", "", "MIT", ""}));
    // Exactly 16 x 1024 x 1024 bytes, the largest size a build may have.
    EXPECT_EQ(meta->builds[0].size, 16'777'216u);
    EXPECT_EQ(meta->builds[0].signature, std::nullopt);
    auto arrays = index_of(cases[3].bytes);
    ASSERT_TRUE(arrays.ok());
    // In array form the two values fill the first two members, and the rest stay empty.
    EXPECT_EQ(arrays->meta, (Meta{"1.2", "d", "", ""}));
}

// A pipe that hands out the package a byte at a time still gives the whole
// header.
TEST(PackageFile, ShortReadsFromAPipe) {
    const std::string image = fx::package(fx::package_header({build("a.so", 1)}));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Writes from a second thread so that the reader can run while bytes are still arriving, and a
    // single read call may return fewer than it asked for.
    std::thread writer([&] {
        for (char c : image) {
            ASSERT_EQ(::write(fds[1], &c, 1), 1);
            std::this_thread::yield();
        }
        ::close(fds[1]);
    });
    // A pipe can't seek, so this also shows that indexing needs nothing but reading forward.
    auto r = PackageIndex::read(fds[0], 0);
    // The writer must be done before the read end closes, since writing to a pipe that has no
    // reader raises SIGPIPE, which by default ends the process.
    writer.join();
    ::close(fds[0]);
    EXPECT_TRUE(r.ok()) << r.error();
}

TEST(Platform, Tags) {
    // Holds only where the tests run on 64-bit x86 Linux; the fixtures use the same tag as their
    // default.
    EXPECT_EQ(platform(), "linux-x64");
    EXPECT_EQ(platform_name(platform()), "Linux");
    const std::pair<const char*, const char*> names[] = {
        {"linux-x64", "Linux"},
        {"linux-arm64", "Linux on ARM"},
        {"macos-universal", "macOS"},
        {"windows-x64", "Windows"},
        {"windows-arm64", "Windows on ARM"},
        {"Linux-x64", "another platform"},
        {" linux-x64", "another platform"},
        {"linux-x64 ", "another platform"},
        {"", "another platform"},
        {"freebsd-x64", "another platform"},
    };
    // Tags match whole and by case, so a space on either side or a capital L falls through to
    // "another platform", as an empty tag does. An unknown tag is never a failure here, only a
    // general name.
    for (auto [tag, name] : names)
        EXPECT_EQ(platform_name(tag), name) << tag;
}

} // namespace
} // namespace ruvazidiv
