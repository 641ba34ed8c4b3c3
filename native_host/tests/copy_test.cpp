/*
 * Follows a native library from raw bytes to a loaded module: a copy in a private folder named by
 * stem and content hash, the signature check at loading, and the sweep that removes stale copies.
 * The tests use real files under temp_folder(), so separate stems and subfolders keep their counts
 * apart. Within a test the order of steps matters, because folder modes and mod.sig are changed in
 * place between calls.
 */
#include "kel_testing/wait.hpp"
#include "support.hpp"

#include "native_host/load.hpp"

#include "ruvazidiv_fixtures.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace native_host {
namespace {

namespace fs = std::filesystem;
namespace fx = ruvazidiv::fixtures;
using native_test::file_bytes;
using native_test::fixture_path;
using native_test::write_file;

// The dash keeps out copies of a longer stem, and the extension test keeps out the notes, since
// the extension of x.so.used is .used.
std::vector<fs::path> copies_named(const std::string& stem) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(copy_folder(temp_folder())))
        if (e.path().filename().string().starts_with(stem + "-") && e.path().extension() == ".so")
            out.push_back(e.path());
    return out;
}

TEST(Copies, NamesFromStemAndContent) {
    // A two-byte character gives one underscore, not two, and the space survives. The literal is
    // split because the c after \xAF would otherwise be read as another hex digit.
    EXPECT_EQ(copy_stem("\xC3\x9Cn\xC3\xAF"
                        "code Delay!"),
              "_n_code Delay_");
    EXPECT_EQ(copy_stem(std::string(60, 'a')), std::string(48, 'a'));
    EXPECT_EQ(copy_stem(""), "");
    EXPECT_EQ(hex16(fnv1a({})), "cbf29ce484222325");
    const std::uint8_t a[] = {'a'};
    EXPECT_EQ(hex16(fnv1a(a)), "af63dc4c8601ec8c");
    EXPECT_EQ(used_note("/x/m-0123456789abcdef.so"), "/x/m-0123456789abcdef.so.used");
}

TEST(Copies, EqualBytesShareOneCopyInAPrivateFolder) {
    const auto bytes = file_bytes(fixture_path("fixture"));
    ASSERT_TRUE(open(bytes, "twice"));
    ASSERT_TRUE(open(bytes, "twice"));
    EXPECT_EQ(copies_named("twice").size(), 1u);
    EXPECT_TRUE(fs::exists(used_note(copies_named("twice").front())));
    ASSERT_TRUE(open(file_bytes(fixture_path("fixture_other")), "twice"));
    EXPECT_EQ(copies_named("twice").size(), 2u);

    struct stat st {};
    ASSERT_EQ(::lstat(copy_folder(temp_folder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder others may enter is not used.
    ::chmod(copy_folder(temp_folder()).c_str(), 0755);
    // The result is checked after the mode is back at 0700: a failing ASSERT returns at once and
    // would leave the folder refused for later tests.
    auto refused = open(bytes, "open");
    ::chmod(copy_folder(temp_folder()).c_str(), 0700);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("open to other users"), std::string::npos);
}

TEST(Copies, TwoProcessesOpeningTheSameBytesLeaveOneCopy) {
    const auto bytes = file_bytes(fixture_path("fixture_echo"));
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        // _exit keeps the child from running the rest of the tests or the parent's exit handlers.
        // Both children start before the first wait, so their opens can overlap.
        if (child == 0)
            ::_exit(open(bytes, "racing") ? 0 : 1);
    }
    for (pid_t child : children) {
        const auto status = kel_testing::wait_for_exit(child);
        ASSERT_TRUE(status) << "a process still opening the library";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    EXPECT_EQ(copies_named("racing").size(), 1u);
}

TEST(Loading, SignaturesAndDeveloperMode) {
    const fs::path dir = temp_folder() / "signing";
    const auto bytes = file_bytes(fixture_path("fixture"));
    const fs::path lib = dir / "mod.so";
    write_file(lib, bytes);
    fx::Signer signer("module-0000000b", 3);
    const std::vector<ruvazidiv::TrustedKey> keys{signer.trusted()};

    auto unsigned_load = load(lib, keys, false);
    ASSERT_FALSE(unsigned_load);
    EXPECT_EQ(unsigned_load.error(), "it isn't signed (developer mode loads unsigned modules)");
    auto developer = load(lib, keys, true);
    ASSERT_TRUE(developer);
    EXPECT_FALSE((*developer)->is_signed());

    const std::string good = fx::signature_json(signer.sign(
        fx::claims_for(std::string(bytes.begin(), bytes.end()), "native/Test/Fixture", "Test")));
    write_file(dir / "mod.sig", good + "\n ");
    auto signed_load = load(lib, keys, false);
    ASSERT_TRUE(signed_load) << signed_load.error();
    EXPECT_TRUE((*signed_load)->is_signed());

    // Signed for other bytes: refused, or unsigned in developer mode.
    write_file(dir / "mod.sig", fx::signature_json(signer.sign(
                                    fx::claims_for("other", "native/Test/Fixture", "Test"))));
    EXPECT_FALSE(load(lib, keys, false));
    auto let_through = load(lib, keys, true);
    ASSERT_TRUE(let_through);
    EXPECT_FALSE((*let_through)->is_signed());

    write_file(dir / "mod.sig", good + "x");
    // A signature that can't be parsed is refused in both modes, unlike a readable one for other
    // bytes, which developer mode lets through as unsigned.
    for (bool dev : {false, true}) {
        auto bad = load(lib, keys, dev);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error(), "its signature doesn't read");
    }
    EXPECT_FALSE(load(dir / "missing.so", keys, true));

    // A folder where a library or its signature belongs reads as missing.
    fs::create_directories(dir / "folder.so");
    EXPECT_FALSE(load(dir / "folder.so", keys, true));
    fs::remove(dir / "mod.sig");
    fs::create_directories(dir / "mod.sig");
    EXPECT_FALSE(load(lib, keys, false));
    auto beside_a_folder = load(lib, keys, true);
    ASSERT_TRUE(beside_a_folder);
    EXPECT_FALSE((*beside_a_folder)->is_signed());
}

// Moves both file times into the past, acting on a link itself and not its target. The ASSERT
// returns from this helper, not from the calling test.
void set_age(const fs::path& path, std::int64_t seconds) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec =
        std::chrono::duration_cast<std::chrono::seconds>(now).count() - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Sweep, RemovesWhatNobodyUses) {
    const fs::path temp = temp_folder() / "sweep";
    const fs::path copies = copy_folder(temp);
    fs::create_directories(copies);
    const std::int64_t day = 86400;
    struct Case {
        std::string name;
        std::int64_t age;
        bool stays;
    };
    // The ages sit on either side of the limits. A copy with a note is judged by the note: kept is
    // 40 days old but stays for its 29-day note, while old goes with one of 31 days. Without a
    // note the copy's own age counts. A note without a copy goes even when new, and .new files go
    // at 11 minutes but not at 1.
    const Case files[] = {
        {"kept-0000000000000001.so", 40 * day, true},
        {"kept-0000000000000001.so.used", 29 * day, true},
        {"old-0000000000000002.so", 40 * day, false},
        {"old-0000000000000002.so.used", 31 * day, false},
        {"alone-0000000000000003.so.used", 0, false},
        {"bare-1-4.so", 31 * day, false},
        {"fresh-1-5.so", 0, true},
        {"left-1-6.new", 11 * 60, false},
        {"busy-1-7.new", 60, true},
    };
    for (const Case& c : files) {
        write_file(copies / c.name, std::string());
        set_age(copies / c.name, c.age);
    }
    const fs::path elsewhere = temp / "elsewhere";
    write_file(elsewhere / "precious", std::string("x"));
    const std::string mine = "kelvane-modules-" + std::to_string(::getpid());
    // The suffix has to be a whole number and name no running process: 999999999 is above the
    // highest pid Linux gives out, while this process's own pid protects its folder.
    const struct {
        std::string name;
        bool stays;
    } folders[] = {
        {"kelvane-modules-999999999", false},
        {mine, true},
        {"kelvane-modules-", true},
        {"kelvane-modules-12x", true},
    };
    for (const auto& f : folders) {
        // Creating the file renews the folder's modification time, so the age is set afterwards.
        write_file(temp / f.name / "file", std::string("x"));
        set_age(temp / f.name, 11 * 60);
    }
    fs::create_directory_symlink(elsewhere, temp / "kelvane-modules-999999998");

    std::atomic<bool> stop{false};
    sweep(temp, stop);
    for (const Case& c : files)
        EXPECT_EQ(fs::exists(copies / c.name), c.stays) << c.name;
    for (const auto& f : folders)
        EXPECT_EQ(fs::exists(temp / f.name), f.stays) << f.name;
    EXPECT_TRUE(fs::exists(elsewhere / "precious"));
    EXPECT_TRUE(fs::is_symlink(temp / "kelvane-modules-999999998"));

    // Stopped before it starts: nothing goes.
    write_file(copies / "late-1-8.new", std::string());
    // An hour is past the age at which left-1-6.new was removed, so it is the stop flag that keeps
    // this file.
    set_age(copies / "late-1-8.new", 3600);
    stop = true;
    sweep(temp, stop);
    EXPECT_TRUE(fs::exists(copies / "late-1-8.new"));
}

} // namespace
} // namespace native_host
