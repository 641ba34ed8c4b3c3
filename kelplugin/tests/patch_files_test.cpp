/*
 * Loads patches from files, factory entries and the empty patch into a fake engine kit, and checks
 * what each load, edit or save leaves in the shared state. A load reads and parses first, then
 * moves the macros and the variation through host gestures and records the file, its hash and the
 * display info. The play hash ties the current dials to the text they came from, so the tests
 * compare it with fnv1a of the kept text.
 */
#include "kelplugin/patch_files.hpp"

#include "kelplugin/factory.hpp"
#include "kelplugin/load_failure.hpp"
#include "support/fake_engine.hpp"

#include "rovivev/pch2/pch2.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelplugin {
namespace {

namespace fs = std::filesystem;

// Passes each set on to the parameters, so a test can read back what a load moved. Only begin is
// logged, which makes the log's length the number of gestures.
struct Recorder final : host::Gestures {
    explicit Recorder(KelParams& p) : params(p) {}
    void begin(std::uint32_t id) override { log.push_back(id); }
    void set(std::uint32_t id, double v) override { params.set_normalized(id, v); }
    void end(std::uint32_t) override {}
    bool standalone() const override { return false; }
    KelParams& params;
    std::vector<std::uint32_t> log;
};

// Member order matters: the scope refers to the kit, and shared and gestures refer to params, so
// each must be built after what it uses and is destroyed before it. The folder is named by process
// id, so test processes running side by side don't share one.
struct Rig {
    testing::FakeKit kit;
    testing::KitScope scope{kit};
    KelParams params;
    Shared& shared = *params.shared();
    Recorder gestures{params};
    fs::path dir = fs::temp_directory_path() / ("kelplugin-files-" + std::to_string(::getpid()));

    // A rate of 0 stands for a plug-in that hasn't been reset yet; loads then build no engine.
    explicit Rig(float rate = 48000.0f) {
        shared.engine_rate = rate;
        shared.engine_block = 256;
        fs::create_directories(dir);
    }
    ~Rig() { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& content) {
        fs::path p = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // file before the path is handed out.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
};

// Writes active + 1 equal variations, so that the active index exists in the patch. The first dial
// is dial0 and the others are 0.5.
std::string patch_text(float dial0, std::size_t active = 0, std::size_t dials = 3) {
    std::string d;
    for (std::size_t i = 0; i < dials; ++i)
        d += (i ? "," : "") + std::string(i == 0 ? std::to_string(dial0) : "0.5");
    std::string vars;
    for (std::size_t v = 0; v <= active; ++v)
        vars +=
            (v ? "," : "") + std::string(R"({"params": [], "morphs": [], "dials": [)") + d + "]}";
    return R"({"name": "P", "modules": [], "cables": [], "variations": [)" + vars +
           R"(], "active_variation": )" + std::to_string(active) + "}";
}

TEST(Load, TheEmptyPatchKeepsTheMacros) {
    Rig rig;
    rig.params.set_plain(103, 0.7);
    // An earlier file is in place to show that loading the empty patch drops it.
    rig.shared.file.value = PatchFile{"x.json", {'{', '}'}, false, {}};
    auto r = load(rig.params, rig.shared, rig.gestures, std::nullopt);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->name, "Init");
    EXPECT_TRUE(r->built);
    EXPECT_FALSE(rig.shared.file.value);
    EXPECT_EQ(rig.shared.play.hash.load(), 0u);
    EXPECT_TRUE(rig.shared.play.present.load());
    // Id 103 is the third macro, so its kept value must also reach dial 2 of the engine's first
    // row.
    EXPECT_FLOAT_EQ(rig.kit.last->dial_rows[0][2], 0.7f);
    EXPECT_NEAR(rig.params.plain(p_macro1 + 2), 0.7, 1e-6);
    EXPECT_EQ(rig.shared.info.value.name, "Init");
    EXPECT_TRUE(rig.shared.pending.value);
    EXPECT_EQ(rig.shared.changes.load(), 1u);
}

TEST(Load, MovesMacrosAndVariationFromThePatch) {
    Rig rig;
    rig.params.set_plain(105, 0.9);
    // Both numbers are out of range on purpose: a dial of 1.5, and an active index of 9 where the
    // variation parameter ends at 8.
    auto file = rig.write("Lead.json", patch_text(1.5f, 9));
    auto r = load_patch(rig.params, rig.shared, rig.gestures, file);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->name, "Lead");
    EXPECT_EQ(rig.params.plain(p_macro1), 1.0); // clamped
    EXPECT_EQ(rig.params.plain(p_macro1 + 1), 0.5);
    EXPECT_EQ(rig.params.plain(p_macro1 + 4), 0.0); // beyond the patch's dials
    EXPECT_EQ(rig.params.plain(p_variation), 8.0);
    // Sixteen macros and the variation; macros without a dial in the patch are moved too, to 0.
    EXPECT_EQ(rig.gestures.log.size(), 17u);
    ASSERT_TRUE(rig.shared.file.value);
    EXPECT_FALSE(rig.shared.file.value->origin); // JSON by content
    EXPECT_EQ(rig.shared.play.hash.load(), fnv1a(rig.shared.file.value->text()));
    EXPECT_EQ(rig.shared.info.value.path, file.string());
}

TEST(Load, ContentDecidesTheFormat) {
    Rig rig;
    // A .json name with non-JSON content goes to the .pch2 reader.
    set_pch2_reader([](std::span<const std::uint8_t>, std::string_view name) {
        // The stub returns the name it was given and a warning, which shows that the warnings of a
        // reader come through to the caller.
        Parsed p;
        p.patch.name = std::string(name);
        p.warnings.push_back("imported");
        return rovivev::Result<Parsed, rovivev::patch::LoadError>(std::move(p));
    });
    auto r = load_patch(rig.params, rig.shared, rig.gestures, rig.write("Odd.json", "PCH2 bytes"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->warnings, std::vector<std::string>{"imported"});
    ASSERT_TRUE(rig.shared.file.value->origin);
    // An imported patch carries a 64-character origin beside its text, where a JSON file has none.
    EXPECT_EQ(rig.shared.file.value->origin->size(), 64u);
    // The reader is set outside the rig and would outlive it, so it is taken out again here.
    set_pch2_reader(nullptr);

    // Without a reader of its own, the instrument's file import reads it.
    const std::string odd = "PCH2 bytes";
    auto imported = load_patch(rig.params, rig.shared, rig.gestures, rig.write("Odd.pch2", odd));
    ASSERT_FALSE(imported);
    // The same bytes are parsed directly under the file's stem, so the expected words come from
    // the importer's own error and not from a copy of its text.
    auto direct = rovivev::patch::parse_pch2(
        std::span(reinterpret_cast<const std::uint8_t*>(odd.data()), odd.size()), "Odd");
    ASSERT_FALSE(direct);
    EXPECT_EQ(imported.error(), load_failure(direct.error(), "Odd.pch2"));

    // White space before the opening brace is skipped when the format is chosen, so this is read
    // as JSON in spite of its .pch2 name.
    auto blank = load_patch(rig.params, rig.shared, rig.gestures,
                            rig.write("Blank.pch2", " \t\n" + patch_text(0.1f)));
    ASSERT_TRUE(blank) << blank.error();
    EXPECT_FALSE(rig.shared.file.value->origin);
}

TEST(Load, FailuresChangeNothing) {
    Rig rig;
    auto before = rig.shared.changes.load();
    struct Case {
        std::string content;
        std::string error;
    };
    // Offsets count from 0: ten bytes come before the x, so the stray byte is number 11. A
    // sequence cut short is reported at its first byte, here 10.
    const Case cases[] = {
        {"{\"name\": \"x\xff\"}", "bad.json isn't a patch file: byte 11 isn't text"},
        {"{\"name\": \"\xe2\x82", "bad.json isn't a patch file: byte 10 isn't text"},
        {"{\"modules\": 5, \"cables\": []}", "bad.json holds a value"},
    };
    for (const Case& c : cases) {
        auto r = load_patch(rig.params, rig.shared, rig.gestures, rig.write("bad.json", c.content));
        ASSERT_FALSE(r);
        // Only the beginning is compared, since the parser may add more detail to the message.
        EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    }
    // Paths that do not open, or open and do not read, answer the system's
    // words, said of the file.
    const fs::path folder = rig.dir / "Folder.json";
    fs::create_directory(folder);
    const fs::path locked = rig.write("Locked.json", patch_text(0.1f));
    fs::permissions(locked, fs::perms::none);
    struct Unread {
        fs::path path;
        std::string error;
    };
    // The message names the last part of the path. A trailing slash leaves that part empty, so the
    // folder's name must be found before it, and the root is shown as "/".
    std::vector<Unread> unread = {
        {rig.dir / "missing.json", "missing.json can't be read: No such file or directory"},
        {folder, "Folder.json can't be read: Is a directory"},
        {folder / "", "Folder.json can't be read: Is a directory"},
        {"/", "/ can't be read: Is a directory"},
        {"/proc/self/mem", "mem can't be read: Input/output error"}, // its start doesn't read
    };
    // Whoever may read every file (root) reads it.
    if (::access(locked.c_str(), R_OK) != 0)
        unread.push_back({locked, "Locked.json can't be read: Permission denied"});
    for (const Unread& u : unread) {
        auto r = load_patch(rig.params, rig.shared, rig.gestures, u.path);
        ASSERT_FALSE(r) << u.path;
        EXPECT_EQ(r.error(), u.error) << u.path;
    }
    // Checked once after all the failures: one that had touched the state on its way out would
    // show in the counter, the file or the gestures.
    EXPECT_EQ(rig.shared.changes.load(), before);
    EXPECT_FALSE(rig.shared.file.value);
    EXPECT_TRUE(rig.gestures.log.empty());
}

TEST(Load, BeforeTheFirstResetNothingIsBuilt) {
    Rig rig(0.0f);
    // Set beforehand to show that the load clears it when there is no engine to play.
    rig.shared.play.present = true;
    auto r = load_factory(rig.params, rig.shared, rig.gestures, 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->built);
    EXPECT_FALSE(rig.shared.play.present.load());
    EXPECT_EQ(rig.shared.file.value->path, "PWM Lead.json");
    EXPECT_EQ(r->name, "PWM Lead");
    EXPECT_FALSE(rig.shared.info.value.path); // not absolute
    // The patch is published even though nothing was built, so it can be shown before the first
    // reset.
    EXPECT_EQ(rig.shared.published.value.patch->name, "PWM Lead");
    EXPECT_EQ(rig.kit.built.load(), 0);
    auto none = load_factory(rig.params, rig.shared, rig.gestures, 14);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "no such factory patch");
}

TEST(Load, StemOfPaths) {
    // Drops the folders and the extension; the root has no name and gives an empty stem.
    EXPECT_EQ(stem_of("/a/b/Bass Line.json"), "Bass Line");
    EXPECT_EQ(stem_of("/"), "");
    EXPECT_EQ(stem_of("Init"), "Init");
}

TEST(KeepEdit, MovesTheTextAndTheDialHash) {
    Rig rig;
    rovivev::patch::Patch p;
    p.name = "Edited";
    // With no file loaded, the edit is kept under the path "Init".
    keep_edit(rig.shared, 7, p);
    ASSERT_TRUE(rig.shared.file.value);
    EXPECT_EQ(rig.shared.file.value->path, "Init");
    EXPECT_TRUE(rig.shared.file.value->edited);
    EXPECT_EQ(rig.shared.published.value.generation, 7u);
    EXPECT_TRUE(rig.shared.info.value.edited);

    // The hash follows the text only when the dials belonged to the old text.
    std::uint64_t h = fnv1a(rig.shared.file.value->text());
    // Makes the dials count as belonging to the current text, so the next edit must carry the hash
    // along.
    rig.shared.play.hash = h;
    p.notes = "more";
    keep_edit(rig.shared, 8, p);
    EXPECT_EQ(rig.shared.play.hash.load(), fnv1a(rig.shared.file.value->text()));
    // Matches no kept text, as when the dials came from elsewhere; the edit must leave it alone,
    // or those dials would pass for the new text's own.
    rig.shared.play.hash = 12345;
    p.notes = "again";
    keep_edit(rig.shared, 9, p);
    EXPECT_EQ(rig.shared.play.hash.load(), 12345u);
}

TEST(SavedAs, RecordsTheFileAndClearsTheEditedMark) {
    Rig rig;
    rig.shared.file.value = PatchFile{"Init", {'{', '}'}, true, std::string(64, 'f')};
    rig.shared.info.value.edited = true;
    // The hash of the text held before the save, so it has to move to that of the saved text.
    rig.shared.play.hash = fnv1a(std::string_view("{}"));
    std::string text = "{\"name\": \"S\"}";
    saved_as(rig.shared, "songs/Mine.json",
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(rig.shared.file.value->path, "songs/Mine.json");
    EXPECT_FALSE(rig.shared.file.value->edited);
    // Saving under a new name keeps the origin of an imported patch.
    EXPECT_EQ(rig.shared.file.value->origin, std::string(64, 'f'));
    EXPECT_EQ(rig.shared.play.hash.load(), fnv1a(text));
    EXPECT_EQ(rig.shared.info.value.name, "Mine");
    EXPECT_EQ(rig.shared.info.value.path, "songs/Mine.json");
    EXPECT_FALSE(rig.shared.info.value.edited);
}

TEST(Files, WrittenWholeUnderATemporaryName) {
    Rig rig;
    fs::path target = rig.write("state.json", "old");
    std::string fresh = "new content";
    std::string error;
    ASSERT_TRUE(write_file(
        target, std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()),
        &error))
        << error;
    std::ifstream in(target);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, fresh);
    // One entry means that the temporary file is gone and only the target is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir), fs::directory_iterator{}), 1);
    // Missing parent folders aren't created; the write fails and says why.
    EXPECT_FALSE(write_file(rig.dir / "no" / "such" / "x", {}, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace kelplugin
