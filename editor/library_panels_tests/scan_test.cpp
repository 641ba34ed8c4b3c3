// The patch folder's scan: which files it lists, in what order, with what
// each says of itself.

#include "kel_testing/temp_dir.hpp"
#include "kelplugin/editor/browser.hpp"
#include "pch2/bit_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace kelplugin::editor::browser;

// The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
// mode keeps the pch2 bytes unchanged.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Only the category varies between files: the scan below shows 8 as "Lead" and 16 as no type. The
// string is built from iterators, so zero bytes don't cut it short.
void write_pch2(const fs::path& path, std::uint8_t category) {
    pch2_test::FileBuilder f;
    f.section(0x21, pch2_test::description(1, 0, 0, category));
    const auto& b = f.bytes();
    write(path, std::string(b.begin(), b.end()));
}

std::string patch_text(std::string type = {}, std::string author = {},
                       std::optional<rovivev::patch::Format> format = std::nullopt) {
    rovivev::patch::Patch p;
    p.type = std::move(type);
    p.author = std::move(author);
    p.format = format;
    return p.to_json();
}

const std::string lead_patch = patch_text("Lead", "Ann", rovivev::patch::Format::mixed);
// A patch without a format is still expected to show as "modern"; an empty format word is left for
// files that can't be read as a patch.
const std::string plain_patch = patch_text();

// name, folder text, type, author, format word
using Shown = std::tuple<std::string, std::string, std::string, std::string, std::string>;

// The caller must have checked that the entries are there. Their order is kept, so comparing the
// result also tests the sorting.
std::vector<Shown> shown(const Walk& w) {
    std::vector<Shown> out;
    for (const Entry& e : *w.entries)
        out.emplace_back(e.name, e.folder, e.meta.type, e.meta.author,
                         std::string(kelplugin::editor::library_bank::format_word(e.meta.format)));
    return out;
}

TEST(Scan, ListsPatchFilesSortedWithTheirMeta) {
    kel_test::TempDir dir;
    const fs::path root = dir.path() / "patches";
    write(root / "b.json", lead_patch);
    write(root / "A.JSON", plain_patch);
    write_pch2(root / "sub" / "c.pch2", 8);
    write_pch2(root / "sub" / "d.Pch2", 16);
    write(root / ".hidden.json", lead_patch);
    write(root / ".hid" / "e.json", lead_patch);
    write(root / "notes.txt", "x");
    write(root / "f.json5", lead_patch);
    // A file that can't be read as a patch is still listed, under its file name and with nothing
    // else known.
    write(root / "broken.json", "not a patch");
    // These 2,097,152 spaces are no patch either, but unlike broken.json this file is left out, so
    // its size decides.
    write(root / "big.json", std::string(2 << 20, ' '));
    write(root / "x" / "y" / "z" / "deep.json", plain_patch);
    // Nine nested folders. The file in the ninth is left out, while the one in its parent, eight
    // deep, is listed.
    fs::path nine = root;
    for (int i = 0; i < 9; ++i)
        nine /= "n";
    write(nine / "too_deep.json", "{}");
    write(nine.parent_path() / "eight.json", plain_patch);
    write(dir.path() / "elsewhere" / "linked.json", "{}");
    // Links inside the folder are skipped, to folders and files alike. link.json points to a patch
    // that is listed under its own name, so only the link itself can explain its absence.
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "link");
    fs::create_symlink(root / "b.json", root / "link.json");

    const Walk w = scan(root);
    ASSERT_TRUE(w.entries);
    // Sorted by folder text first, then by name: "eight" precedes "c" because "n / n" sorts before
    // "sub", and files directly in the root have an empty folder text and lead.
    const std::vector<Shown> expected = {
        {"A", "", "", "", "modern"},
        {"b", "", "Lead", "Ann", "mixed"},
        {"broken", "", "", "", ""},
        {"eight", "n / n / n / n / n / n / n / n", "", "", "modern"},
        {"c", "sub", "Lead", "", "legacy"},
        {"d", "sub", "", "", "legacy"},
        {"deep", "x / y / z", "", "", "modern"},
    };
    EXPECT_EQ(shown(w), expected);
}

TEST(Scan, StopsAtTheLimitAndReportsAMissingFolder) {
    kel_test::TempDir dir;
    // One file more than the limit, so exactly one must be dropped.
    for (std::size_t i = 0; i < most_entries + 1; ++i)
        std::ofstream(dir.path() / ("p" + std::to_string(i) + ".json")) << "{}";
    const Walk w = scan(dir.path());
    ASSERT_TRUE(w.entries);
    EXPECT_EQ(w.entries->size(), most_entries);

    // A missing folder gives no list at all, which differs from an empty list, and the result
    // still says which folder was asked for.
    const Walk gone = scan(dir.path() / "gone");
    EXPECT_FALSE(gone.entries);
    EXPECT_EQ(gone.folder, dir.path() / "gone");
}

// The starting folder may be a link, unlike the links met during the walk.
TEST(Scan, FolderThatIsALinkIsScanned) {
    kel_test::TempDir dir;
    write(dir.path() / "real" / "p.json", "{}");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
    const Walk w = scan(dir.path() / "alias");
    ASSERT_TRUE(w.entries);
    ASSERT_EQ(w.entries->size(), 1u);
    EXPECT_EQ(w.entries->front().name, "p");
}

} // namespace
