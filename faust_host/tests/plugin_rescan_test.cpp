/*
 * Checks that a script in the data folder becomes a module kind once the plug-in core's hooks lead
 * to the scanner, and that the kind goes when a folder without it is scanned. Compiles are waited
 * for before the results are read.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/scanner.hpp"

#include "kelplugin/modules.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using faust_host::testing::TempFolder;

TEST(PluginRescan, ScriptsInTheDataFolderBecomeKinds) {
    ASSERT_TRUE(faust_host::testing::real_faust());
    TempFolder data;
    data.write("modules/Rescanned.dsp", "process = *(0.25);\n");
    ASSERT_EQ(setenv("KELVANE_DATA_DIR", data.path().c_str(), 1), 0);

    kelplugin::ModuleHosts& hosts = kelplugin::module_hosts();
    hosts.faust_refresh = [](const std::filesystem::path& modules) {
        faust_host::refresh(modules);
    };
    hosts.faust_hashes = [] { return faust_host::script_hashes(); };
    kelplugin::refresh_scripts();
    faust_host::wait_for_compiles();

    EXPECT_TRUE(rovivev::external::get("faust/Rescanned"));
    const auto hashes = faust_host::script_hashes();
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].first, "faust/Rescanned");

    // Scanning an empty folder withdraws the kind, so it doesn't outlive this test in the process.
    TempFolder empty;
    faust_host::refresh(empty.path());
    EXPECT_FALSE(rovivev::external::get("faust/Rescanned"));
    hosts.faust_refresh = nullptr;
    hosts.faust_hashes = nullptr;
    unsetenv("KELVANE_DATA_DIR");
}

} // namespace
