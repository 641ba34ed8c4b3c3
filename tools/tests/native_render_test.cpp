// The render tool plays the built-in native modules: a key's gate goes
// through Tape and its echo comes out at the set Time.

#include "rovivev/modules/kel/wav.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace patch = rovivev::patch;

TEST(NativeRender, TapeEchoesAKeyAtItsTime) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kel_native_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    patch::Patch p;
    p.name = "Tape echo";
    const char* kinds[] = {"custom/Keyboard", "native/Kelvane/Tape", "kel/Out"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        patch::ModuleInst m;
        m.id = id;
        m.kind = kinds[id - 1];
        m.area = patch::Area::voice;
        if (id == 2) // Time 0.25 s, one head, no feedback, wobble or drive, open tone, all wet
            m.params = {0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
        p.modules.push_back(m);
    }
    patch::CableSpec gate{.from = 1, .from_port = 1, .to = 2, .to_port = 0};
    patch::CableSpec out{.from = 2, .from_port = 0, .to = 3, .to_port = 0};
    p.cables = {gate, out};
    std::ofstream(dir / "tape.json", std::ios::binary) << p.to_json();
    std::ofstream(dir / "notes.txt") << "0.1 on 60\n0.11 off 60\n";

    const std::string command = std::string(KEL_RENDER_TOOL) + " \"" +
                                (dir / "tape.json").string() + "\" -o \"" +
                                (dir / "tape.wav").string() + "\" --script \"" +
                                (dir / "notes.txt").string() + "\" --seconds 1 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "tape.wav", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);
    auto audio = rovivev::modules::kel::wav::audio(bytes);
    ASSERT_TRUE(audio) << audio.error();
    std::vector<float> left;
    for (std::size_t i = 0; i < audio->samples.size(); i += audio->channels)
        left.push_back(audio->samples[i]);
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > std::fabs(left[loudest]))
            loudest = i;
    ASSERT_GT(std::fabs(left[loudest]), 0.01f);
    // The key goes down at 0.1 s; its echo follows 0.25 s later.
    EXPECT_NEAR(double(loudest) / 48000.0, 0.35, 0.02);
}

} // namespace
