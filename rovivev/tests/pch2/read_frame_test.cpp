// The file frame: header, version and type bytes, section framing, and every
// refusal the reader gives.

#include "rovivev/pch2/pch2.hpp"

#include "pch2/bit_writer.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace pch2_test;
using rovivev::patch::LoadError;
namespace pch2 = rovivev::pch2;

namespace {

// Takes the characters only, without a closing zero, which is what lets a case below offer a
// header that never ends.
Bytes text_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Gives the refusal text, or a marker for a file that was read, so a failed comparison shows
// either outcome. The check inside has to be an EXPECT, since GoogleTest's fatal ASSERT macros
// cannot be used in a function that returns a value.
std::string refusal(const Bytes& b) {
    auto r = pch2::read(b);
    if (r.ok())
        return "(read)";
    EXPECT_EQ(r.error().kind, LoadError::Kind::BadFile);
    return r.error().text;
}

} // namespace

TEST(Pch2Frame, EachRefusalText) {
    const Bytes empty_payload;
    struct Case {
        const char* what;
        Bytes file;
        const char* text;
    };
    // The cases run through the file from front to back: header, version and type bytes, section
    // framing, then field contents. The truncated section claims three payload bytes but carries
    // two.
    const Case cases[] = {
        {"no zero byte", text_bytes("Version=Nord Modular G2 File Format 1\r\n"),
         "no header terminator"},
        {"header too short", FileBuilder(23, 0, "Version=Nord Modular G2").bytes(),
         "not a .pch2 patch file"},
        {"other instrument", FileBuilder(23, 0, "Version=Nord Modular G3 File Format 1").bytes(),
         "not a .pch2 patch file"},
        {"zero byte only", Bytes{0}, "not a .pch2 patch file"},
        {"no version byte",
         [] {
             Bytes b = text_bytes(saved_header);
             b.push_back(0);
             return b;
         }(),
         "truncated header"},
        {"no type byte",
         [] {
             Bytes b = text_bytes(saved_header);
             b.insert(b.end(), {0, 23});
             return b;
         }(),
         "truncated header"},
        {"performance file", FileBuilder(23, 1).bytes(),
         "performance files (.prf2) are not supported"},
        {"section past the end", FileBuilder().section(0x4A, Bytes{0x40, 0}, 3).bytes(),
         "section 0x4a truncated"},
        {"empty module list", FileBuilder().section(0x4A, empty_payload).bytes(),
         "section ends inside a field"},
        {"values for a missing module",
         FileBuilder().section(0x4D, value_list(0, 1, {{3, {{1, 2}}}})).bytes(),
         "params for unknown module 3 in area 0"},
        {"morph group past the count",
         [] {
             BitWriter w;
             w.put({{1, 8}, {2, 4}, {0, 16}, {0, 4}, {0, 4}, {0, 32}, {0, 24}, {1, 8}});
             // The count above is 2, so groups 0 and 1 are valid and this assignment's group 2 is
             // the first one outside.
             w.put({{1, 2}, {1, 8}, {0, 7}, {2, 4}, {5, 8}});
             return FileBuilder().section(0x65, w).bytes();
         }(),
         "morph group 2 out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.file), c.text) << c.what;
}

TEST(Pch2Frame, BothHeaderWordingsAreAccepted) {
    // The wording is matched as a prefix: text may follow it, up to the zero byte that ends the
    // header.
    for (std::string_view header :
         {std::string_view("Version=Nord Modular G2 File Format"),
          std::string_view("Version=Nord Rivirav G2 File Format"),
          std::string_view("Version=Nord Rivirav G2 File Format anything after")}) {
        auto r = pch2::read(FileBuilder(18, 0, header).bytes());
        ASSERT_TRUE(r.ok()) << header;
        EXPECT_EQ(r->version, 18);
    }
}

TEST(Pch2Frame, FewerThanThreeBytesAfterASectionAreIgnored) {
    // A section needs three bytes for its type and length. The filler equals a type the reader
    // knows, so reading it as a section would show up as a refusal.
    for (std::size_t extra = 0; extra <= 2; ++extra) {
        FileBuilder f(21);
        f.raw(Bytes(extra, 0x4A));
        auto r = pch2::read(f.bytes());
        ASSERT_TRUE(r.ok()) << extra;
        EXPECT_EQ(r->version, 21);
        EXPECT_EQ(r->modules.size(), 0u);
    }
    FileBuilder f;
    f.section(0x6F, text_bytes("hi")).raw({0x12, 0x34});
    auto r = pch2::read(f.bytes());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->notes, "hi");

    // Three bytes are the next section's header.
    FileBuilder g;
    // The length field says 1 and no payload is left, so now the leftover bytes are an error.
    g.section(0x6F, text_bytes("hi")).raw({0x4A, 0x00, 0x01});
    EXPECT_EQ(refusal(g.bytes()), "section 0x4a truncated");
}

TEST(Pch2Frame, UnknownSectionsAreSkippedUnread) {
    FileBuilder f;
    f.section(0x69, Bytes{0xFF});
    // 300 bytes need both bytes of the length field (1 * 256 + 44); skipping by the low byte alone
    // would miss the module list behind it.
    f.section(0x30, Bytes(300, 0xAB));
    f.section(0x4A, module_list(1, {{.type = 4, .index = 2}}));
    auto r = pch2::read(f.bytes());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->modules.size(), 1u);
    EXPECT_EQ(r->modules[0].type_id, 4);
}

TEST(Pch2Frame, EmptyPayloadsOfReadSectionsEndInsideAField) {
    for (std::uint8_t type : {0x4A, 0x52, 0x4D, 0x5A, 0x5B, 0x60, 0x62, 0x65})
        EXPECT_EQ(refusal(FileBuilder().section(type, Bytes{}).bytes()),
                  "section ends inside a field")
            << int(type);
    // The description's fields add up to 108 bits. Thirteen bytes hold 104 and run out inside the
    // last field; fourteen are enough.
    EXPECT_EQ(refusal(FileBuilder().section(0x21, Bytes(13, 0)).bytes()),
              "section ends inside a field");
    EXPECT_TRUE(pch2::read(FileBuilder().section(0x21, Bytes(14, 0)).bytes()).ok());
}

TEST(Pch2Frame, NotesReplaceEarlierNotes) {
    FileBuilder f;
    // A carriage return becomes a newline, and the single byte 0xE9 becomes a two-byte UTF-8
    // character.
    f.section(0x6F, Bytes{'a', 13, 'b', 0xE9, 10});
    auto r = pch2::read(f.bytes());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->notes, "a\nb\u00e9\n");

    // The builder appends, so the file now has both notes sections. The empty one is valid and
    // wins, leaving no text from the first.
    f.section(0x6F, Bytes{});
    r = pch2::read(f.bytes());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->notes, "");
}
