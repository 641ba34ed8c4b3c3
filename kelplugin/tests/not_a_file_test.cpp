// What stands under a name of the data folder but isn't a regular file — a
// pipe, a folder — is refused at once by every reader of that name, which
// goes on as it does with a file it can't read; none of them waits for a
// writer that never comes.

#include "kelplugin/account.hpp"
#include "kelplugin/files.hpp"
#include "kelplugin/settings.hpp"
#include "kelplugin/themes.hpp"
#include "kelplugin/updates.hpp"

#include "kel_testing/planted.hpp"
#include "kel_testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace kelplugin {
namespace {

namespace fs = std::filesystem;

enum class Thing { pipe, folder };

bool make(Thing t, const fs::path& at) {
    std::error_code ec;
    fs::create_directories(at.parent_path(), ec);
    if (t == Thing::pipe)
        return ::mkfifo(at.c_str(), 0600) == 0;
    return fs::create_directories(at, ec);
}

struct Reader {
    const char* name; // under the data folder
    // Reads what is there; whether it went on as with an unreadable file.
    std::function<bool(const fs::path& data)> read;
};

const Reader readers[] = {
    {"settings.json",
     [](const fs::path& data) {
         kel_test::ScopedEnv env("KELVANE_DATA_DIR", data.string());
         return settings::Settings::read(data / "settings.json") == settings::Settings{} &&
                settings::Settings::load() == settings::Settings{} &&
                settings::chosen_in(data / "settings.json") == settings::FolderChoices{};
     }},
    {"update-check.json",
     [](const fs::path& data) {
         updates::Updates::Setup s;
         s.store = "http://127.0.0.1:1";
         s.file = data / "update-check.json";
         return !updates::Updates::make(std::move(s))->kept();
     }},
    {"Account/account.json",
     [](const fs::path& data) {
         account::Account::Setup s;
         s.store = "http://127.0.0.1:1";
         s.file = data / "Account" / "account.json";
         auto a = account::Account::make(std::move(s));
         return !a->token() && !a->state().email;
     }},
    {"themes/Dusk copy.json",
     [](const fs::path& data) {
         const themes::Offers offers = themes::list_in(data / "themes");
         return offers.offers.size() == kelvane_ui::theme::Theme::built_in().size() &&
                offers.warnings.size() == 1 && offers.warnings[0].starts_with("Dusk copy.json: ");
     }},
};

TEST(NotAFile, EveryReaderOfTheDataFolderRefusesItAtOnce) {
    for (const Reader& r : readers)
        for (Thing t : {Thing::pipe, Thing::folder}) {
            SCOPED_TRACE(std::string(t == Thing::pipe ? "a pipe" : "a folder") + " at " + r.name);
            kel_test::TempDir dir;
            const fs::path at = dir.path() / r.name;
            ASSERT_TRUE(make(t, at));
            bool as_unreadable = false;
            ASSERT_TRUE(kel_testing::returns([&] { as_unreadable = r.read(dir.path()); }, {at}))
                << "the reader waited on the pipe";
            EXPECT_TRUE(as_unreadable);
        }
}

TEST(NotAFile, ReadFileSaysWhy) {
    kel_test::TempDir dir;
    const fs::path pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string why;
    EXPECT_FALSE(read_file(pipe, &why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(read_file(dir.path(), &why));
    EXPECT_EQ(why, "Is a directory");
    EXPECT_FALSE(read_file(dir.path() / "none", &why));
    EXPECT_EQ(why, "No such file or directory");
    ASSERT_TRUE(write_text(dir.path() / "file", "bytes"));
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    EXPECT_EQ(read_file(dir.path() / "link"), "bytes"); // a link to a file reads as the file
}

} // namespace
} // namespace kelplugin
