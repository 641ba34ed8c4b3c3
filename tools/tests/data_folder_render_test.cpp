// The render tool starts as the products do from its data folder
// (KELVANE_DATA_DIR), never told where anything is: the Sampler and Grains
// play the samples folder chosen in its settings, else its samples/, and a
// library install that was cut short is given back before the modules folder
// is scanned.

#include "kel_testing/tone_wav.hpp"
#include "rovivev/modules/kel/wav.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DataFolderRender : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() /
                   ("kel_data_render_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path data = dir / "data";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Rendered {
        int status = -1;
        std::string err;
        std::vector<float> left; // at 48000 Hz
    };

    // Renders `patch` with the data folder, a note held from 0 to 0.8 s.
    Rendered render(const std::string& patch) {
        std::ofstream(dir / "patch.json", std::ios::binary) << patch;
        std::ofstream(dir / "notes.txt") << "0 on 60\n0.8 off 60\n";
        const std::string command = "KELVANE_DATA_DIR=\"" + data.string() + "\" " +
                                    KEL_RENDER_TOOL + " \"" + (dir / "patch.json").string() +
                                    "\" -o \"" + (dir / "out.wav").string() + "\" --script \"" +
                                    (dir / "notes.txt").string() + "\" --seconds 1 2>\"" +
                                    (dir / "err.txt").string() + "\"";
        Rendered r;
        r.status = std::system(command.c_str());
        r.err = read_text(dir / "err.txt");
        const std::string bytes = read_text(dir / "out.wav");
        auto audio = rovivev::modules::kel::wav::audio(
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (audio)
            for (std::size_t i = 0; i < audio->samples.size(); i += audio->channels)
                r.left.push_back(audio->samples[i]);
        return r;
    }
};

// The tone's pitch from its zero crossings between `from` and `to` seconds.
double hertz_of(const std::vector<float>& left, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(left.size(), static_cast<std::size_t>(to * 48000));
    std::size_t crossings = 0;
    float before = 0.0f;
    for (std::size_t i = first; i < last; ++i) {
        if (left[i] == 0.0f)
            continue;
        crossings += before != 0.0f && (before < 0.0f) != (left[i] < 0.0f);
        before = left[i];
    }
    return static_cast<double>(crossings) / 2.0 / (to - from);
}

float peak_of(const std::vector<float>& left) {
    float peak = 0.0f;
    for (float v : left)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// A voice of one sample player on Kick.wav into the output.
std::string player_patch(const std::string& kind) {
    return R"({"name":"Kick","modules":[{"kind":")" + kind +
           R"(","id":1,"file":"Kick.wav"},{"kind":"kel/Out","id":2}],"cables":[)"
           R"({"from":1,"from_port":0,"to":2,"to_port":0},)"
           R"({"from":1,"from_port":1,"to":2,"to_port":1}]})";
}

TEST_F(DataFolderRender, SamplePlayersPlayTheSamplesFolderOfTheSettings) {
    struct Case {
        const char* kind;
        bool chosen; // settings.json chooses another samples folder
    };
    const Case cases[] = {
        {"kel/Sampler", false},
        {"kel/Grains", false},
        {"kel/Sampler", true},
        {"kel/Grains", true},
    };
    // The data folder's Kick.wav is a low tone, the chosen folder's a high one.
    const fs::path chosen = dir / "chosen samples";
    ASSERT_TRUE(kel_testing::write_tone(data / "samples" / "Kick.wav", {.hertz = 220}));
    ASSERT_TRUE(kel_testing::write_tone(chosen / "Kick.wav", {.hertz = 660}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.chosen ? " from the chosen folder" : ""));
        fs::remove(data / "settings.json");
        if (c.chosen)
            std::ofstream(data / "settings.json")
                << R"({"samples_dir":")" << chosen.string() << R"("})";
        const Rendered r = render(player_patch(c.kind));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        ASSERT_GT(peak_of(r.left), 0.01f) << "silent";
        const double want = c.chosen ? 660.0 : 220.0;
        EXPECT_NEAR(hertz_of(r.left, 0.1, 0.7), want, want * 0.15);
    }
}

// An install whose program ended after it had put a script into the modules
// folder: the tool takes the script back out, as the products do at their
// start, before it looks at the folder.
TEST_F(DataFolderRender, AnInstallCutShortIsGivenBackBeforeTheScan) {
    const fs::path script = data / "modules" / "Half.dsp";
    fs::create_directories(script.parent_path());
    std::ofstream(script) << "process = *(0.5);\n";
    std::ofstream(data / "library.json.journal")
        << R"({"steps":[["staged",")" << script.string() << R"("]]})";
    const Rendered r = render(player_patch("kel/Sampler"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(script)) << r.err;
    EXPECT_FALSE(fs::exists(data / "library.json.journal")) << r.err;
}

} // namespace
