// A pipe at any name an install reads (the index, the record of an unfinished
// install, a table, a module's source, the patch's file) never holds the
// install, which goes on as with a file it can't read.

#include "install_support.hpp"

#include "kelplugin/library/changes.hpp"

#include "kel_testing/planted.hpp"

#include <sys/stat.h>

namespace {

using namespace library_test;

const std::string moog = "process = _;\n";

class NotAFile : public Installing {};

TEST_F(NotAFile, APipeUnderAnyNameAnInstallReadsNeverHoldsIt) {
    faust_package("fa05", "Moog", moog);
    const std::string package =
        R"({"kind":"patch","item":"9a7c","name":"Warm Pad","author":"Ann","version":1,)"
        R"("patch":{"modules":[{"kind":"faust/Moog","id":1}]},"files":[)" +
        service.file("wt/a.wav", "table", "RIFFa") + R"(],"requires":[)" +
        faust_requirement("fa05", "Moog", moog) + "]}";
    const fs::path names[] = {
        places.index_file,
        lib::journal_of(places.index_file),
        modules() / "wt" / "a.wav",
        modules() / "Moog.dsp",
        places.patch_folder / "Ann" / "Warm Pad.json",
    };
    for (const fs::path& at : names) {
        SCOPED_TRACE(at.string());
        fs::remove_all(dir.path());
        fs::create_directories(at.parent_path());
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        lib::Result<fs::path> installed = rovivev::fail(lib::Error::unreadable());
        ASSERT_TRUE(kel_testing::returns([&] { installed = install(package); }, {at}))
            << "the install waited on the pipe";
        ASSERT_TRUE(installed) << installed.error().text();
        EXPECT_EQ(kelplugin::read_file(*installed).value_or(""),
                  R"({"modules":[{"kind":"faust/Moog","id":1}]})");
        EXPECT_EQ(kelplugin::read_file(modules() / "Moog.dsp"), moog);
        EXPECT_EQ(kelplugin::read_file(modules() / "wt" / "a.wav"), "RIFFa");
        EXPECT_EQ(index().items.size(), 2u);
        EXPECT_FALSE(fs::exists(lib::journal_of(places.index_file)));
    }
}

// The start's look for unfinished installs passes over a pipe at the name of
// their record.
TEST_F(NotAFile, TheStartPassesOverAPipeForTheRecord) {
    fs::create_directories(places.index_file.parent_path());
    const fs::path record = lib::journal_of(places.index_file);
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    kel_test::ScopedEnv data("KELVANE_DATA_DIR", places.index_file.parent_path().string());
    Log log;
    ASSERT_TRUE(kel_testing::returns([] { lib::finish_installs(); }, {record}));
    EXPECT_TRUE(fs::is_fifo(record));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("didn't read: not a regular file"), std::string::npos)
        << log.lines()[0];
}

} // namespace
