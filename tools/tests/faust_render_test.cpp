// The render tool scans the data folder's modules folder as the products do:
// a patch that names a Faust script of that folder plays it.

#include "faust_host/faust_host.hpp"
#include "rovivev/modules/kel/wav.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace patch = rovivev::patch;

TEST(FaustRender, AScriptOfTheModulesFolderPlays) {
    if (!faust_host::available())
        GTEST_SKIP() << "no libfaust here";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kel_faust_render_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data" / "modules");
    std::ofstream(dir / "data" / "modules" / "Quarter.dsp") << "process = 0.25;\n";

    patch::Patch p;
    p.name = "Faust constant";
    const char* kinds[] = {"faust/Quarter", "kel/Out"};
    for (std::uint32_t id = 1; id <= 2; ++id) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = kinds[id - 1];
        m.area = patch::Area::fx;
        p.modules.push_back(m);
    }
    p.cables = {patch::CableSpec{.from = 1, .from_port = 0, .to = 2, .to_port = 0}};
    std::ofstream(dir / "faust.json", std::ios::binary) << p.to_json();

    const std::string command = "KELVANE_DATA_DIR=\"" + (dir / "data").string() + "\" " +
                                KEL_RENDER_TOOL + " \"" + (dir / "faust.json").string() +
                                "\" -o \"" + (dir / "faust.wav").string() +
                                "\" --seconds 0.5 2>\"" + (dir / "err.txt").string() + "\"";
    const int status = std::system(command.c_str());
    std::ifstream err_in(dir / "err.txt");
    std::stringstream err;
    err << err_in.rdbuf();
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str().find("skipped"), std::string::npos) << err.str();

    std::ifstream in(dir / "faust.wav", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);
    auto audio = rovivev::modules::kel::wav::audio(bytes);
    ASSERT_TRUE(audio) << audio.error();
    float loudest = 0;
    for (float v : audio->samples)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.001f);
}

} // namespace
