/*
 * Runs the library's jobs end to end against a local test service and a temporary data folder. The
 * fixture points two environment variables at them, so a job is called without a client or a data
 * folder. Each download test first registers the service's answer, then calls the job and checks
 * the returned path, and some also check the index on disk or the recorded requests. A test
 * outside the fixture unsets the folder variables to check the refusals.
 */
#include "support.hpp"

#include "kelplugin/library/jobs.hpp"
#include "kelplugin/modules.hpp"

#include <gtest/gtest.h>

namespace {

using namespace library_test;
using kel_test::Answer;
using kel_test::ScopedEnv;
namespace jobs = lib::jobs;

// The jobs find the service and the folders through the environment.
class Jobs : public testing::Test {
protected:
    Jobs()
        : data_env("KELVANE_DATA_DIR", dir.path().string()),
          library_env("KELVANE_LIBRARY_URL", service.base() + "/") {}

    fs::path patch_folder() const {
        return dir.path() / ("Library (127.0.0.1-" + std::to_string(service.server.port()) + ")");
    }

    // Order matters: members are built as declared, and the two variables take their values from
    // the folder's path and the service's address.
    kel_test::TempDir dir;
    Service service;
    ScopedEnv data_env;
    ScopedEnv library_env;
};

const std::string pad = R"({"kind":"patch","item":"ab","name":"Pad","author":"Ann","version":2,)"
                        R"("patch":{"name":"Pad"}})";

TEST_F(Jobs, PatchDownload) {
    service.package("ab", "latest", pad);
    // With no folder given the job picks the default one, and the package's author and name become
    // Ann/Pad.json in it. The package has no author id, so "u1" is passed in for the index.
    auto path = jobs::download_patch("ab", "u1", std::nullopt, false);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, patch_folder() / "Ann" / "Pad.json");
    // The index file is named after host and port too, which keeps the records of two libraries
    // apart.
    auto index = lib::Index::read(
        dir.path() / ("library-127.0.0.1-" + std::to_string(service.server.port()) + ".json"));
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.items[0].author_id, "u1");
    EXPECT_FALSE(service.requests("items/ab/versions/latest/package")[0].header("Authorization"));

    // Removal works offline.
    service.server.stop();
    // With the server stopped, the job has to find the file through the index that the download
    // wrote.
    EXPECT_TRUE(jobs::remove_item("ab", std::nullopt));
    EXPECT_FALSE(fs::exists(*path));
}

TEST_F(Jobs, PatchGoesUnderTheBrowsersFolder) {
    service.package("ab", "latest", pad);
    auto path = jobs::download_patch("ab", "u1", dir.path() / "mine", false);
    ASSERT_TRUE(path);
    EXPECT_TRUE(lib::inside(*path, dir.path() / "mine"));
}

TEST(JobsWithoutFolders, RefuseBeforeAnyRequest) {
    Service service;
    ScopedEnv library("KELVANE_LIBRARY_URL", service.base());
    // All three variables are unset, because a data folder could otherwise still be derived from
    // XDG_DATA_HOME or HOME.
    ScopedEnv data("KELVANE_DATA_DIR", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(jobs::download_patch("ab", "", std::nullopt, false).error(),
              lib::Error::write_failed("there's no folder for them"));
    EXPECT_EQ(jobs::remove_item("ab", std::nullopt).error(),
              lib::Error::write_failed("there's no folder for them"));
    EXPECT_EQ(jobs::download_module(lib::Summary{.id = "ab"}, false).error(),
              lib::Error::write_failed("there's no modules folder"));
    // The folder is checked before the network is used, so a refusal costs no request.
    EXPECT_EQ(service.hits(), 0u);
}

TEST_F(Jobs, ModuleDownloadRescansOnlyAfterAnInstall) {
    const std::string source = "process = _;";
    service.package(
        "fa", "latest",
        R"({"kind":"faust","item":"fa","name":"Moog","version":1,"module":"faust/Moog",)"
        R"("source_hash":")" +
            lib::faust_hash(source) + R"(","files":[)" +
            service.file("Moog.dsp", "source", source) + "]}");
    int rescans = 0;
    auto rescan = [&] { ++rescans; };
    lib::Summary moog;
    moog.id = "fa";
    moog.author.id = "u2";
    auto path = jobs::download_module(moog, false, {}, rescan);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, dir.path() / "modules" / "Moog.dsp");
    EXPECT_EQ(rescans, 1);

    // No package is registered for this id, so the download fails and the count stays at 1.
    lib::Summary gone;
    gone.id = "dead";
    EXPECT_FALSE(jobs::download_module(gone, false, {}, rescan));
    EXPECT_EQ(rescans, 1);

    // By default it waits for the script's compile after the rescan.
    std::vector<std::filesystem::path> waited;
    // The hook captures a local vector by reference, so it's cleared right after the call, before
    // an assertion can leave the test.
    kelplugin::module_hosts().faust_wait = [&](const std::filesystem::path& p) {
        waited.push_back(p);
    };
    // The rescan and wait arguments are left out here, so the job's defaults run and the wait
    // reaches the hook, once, with the installed path.
    path = jobs::download_module(moog, true);
    kelplugin::module_hosts().faust_wait = nullptr;
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(waited, std::vector<std::filesystem::path>{*path});
}

TEST_F(Jobs, SearchesAndQuestions) {
    service.on("items", Answer::json(200, R"({"items":[{"id":"a","kind":"patch"}]})"));
    auto search = jobs::patch_search("warm", 3);
    // The query and page come back beside the result, so a caller can match an answer to its
    // question.
    EXPECT_EQ(search.query, "warm");
    EXPECT_EQ(search.page, 3u);
    ASSERT_TRUE(search.result);
    EXPECT_EQ(search.result->items.size(), 1u);

    // Nothing is registered for this item. The id still comes back with the error.
    auto detail = jobs::item_detail("zz");
    EXPECT_EQ(detail.id, "zz");
    EXPECT_EQ(detail.result.error().kind, lib::Error::Kind::unreadable);

    EXPECT_TRUE(jobs::newest_versions({}).value().empty());
    auto modules = jobs::module_search("x");
    EXPECT_EQ(modules.query, "x");
    EXPECT_TRUE(modules.result);
    // The library in use isn't the signed-in store's: no token, so no standing.
    EXPECT_EQ(jobs::account_standing().error().kind, lib::Error::Kind::signed_out);
}

} // namespace
